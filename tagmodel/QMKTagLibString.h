#pragma once

#include <taglib/tbytevector.h>
#include <taglib/tstring.h>
#include <QFile>
#include <QString>
#include <string>

// Conversions between Qt and TagLib text, shared by the format readers and writers.
namespace QMKTagLib {

// Empty text comes back as an empty, non-null string: a null value would remove the field.
inline QString toQString(const TagLib::String &s) {
  if (s.isEmpty()) return QStringLiteral("");
  // TagLib keeps text as wide characters; decoding them directly avoids a UTF-8 round trip.
  return QString::fromWCharArray(s.toCWString(), qsizetype(s.size()));
}

inline TagLib::String toTString(const QString &s) {
  return TagLib::String(s.toStdWString());
}

inline TagLib::ByteVector toByteVector(const QByteArray &bytes) {
  return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

inline QByteArray toQByteArray(const TagLib::ByteVector &bytes) {
  return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Native identifiers are ASCII ("TIT2", "TXXX:CATALOGNUMBER").
inline TagLib::ByteVector latin1Id(const QString &id) {
  const QByteArray bytes = id.toLatin1();
  return TagLib::ByteVector(bytes.constData(), static_cast<unsigned int>(bytes.size()));
}

// File names as the local file system spells them.
inline QByteArray fileName(const QString &path) {
  return QFile::encodeName(path);
}

}  // namespace QMKTagLib
