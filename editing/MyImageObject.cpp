/*
 * Hands out process-wide numbers from an atomic counter, so concurrent calls never receive the
 * same number.
 */
#include "editing/MyImageObject.h"

#include <atomic>

QString MyImageObject::identifier(const QString &prefix) {
  static std::atomic<int> counter{0};
  return QStringLiteral("%1_%2").arg(prefix).arg(counter.fetch_add(1));
}
