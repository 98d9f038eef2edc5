/*
 * Keeps one process-wide encoding name behind a mutex. When it is empty, current() stores UTF-8
 * and returns it.
 */
#include "tagmodel/QMKLegacyEncoding.h"

#include <QMutex>

#include "platform/TextEncodings.h"

namespace {
QMutex &mutex() {
  static QMutex m;
  return m;
}
QString &value() {
  static QString v;
  return v;
}
}  // namespace

QString QMKLegacyEncoding::current() {
  QMutexLocker lock(&mutex());
  if (value().isEmpty()) value() = TextEncodings::utf8();
  return value();
}

void QMKLegacyEncoding::setCurrent(const QString &encoding) {
  QMutexLocker lock(&mutex());
  value() = encoding;
}
