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
  // TagLib keeps UTF-32 wide characters. Qt's general UTF-32 decoder is slow for long
  // texts such as lyrics; characters of the basic plane are copied directly.
  static_assert(sizeof(wchar_t) == 4, "TagLib text is UTF-32 here");
  const wchar_t *in = s.toCWString();
  const qsizetype size = qsizetype(s.size());
  QString out(size, Qt::Uninitialized);
  char16_t *dst = reinterpret_cast<char16_t *>(out.data());
  for (qsizetype i = 0; i < size; ++i) {
    const auto c = static_cast<char32_t>(in[i]);
    if (c >= 0xD800 && (c < 0xE000 || c > 0xFFFF))
      return QString::fromUcs4(reinterpret_cast<const char32_t *>(in), size);
    dst[i] = char16_t(c);
  }
  return out;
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
