#pragma once

#include <taglib/tbytevector.h>
#include <taglib/tstring.h>
#include <QString>
#include <string>

#include "platform/FileNames.h"

// Conversions between Qt and TagLib text, shared by the format readers and writers.
namespace QMKTagLib {

// TagLib keeps text as UTF-16 code units in wide characters (a character beyond the basic
// plane takes two), so conversions copy code units both ways. Qt's UTF-32 conversions would
// split or truncate such characters.
static_assert(sizeof(wchar_t) >= 2, "a wide character holds a UTF-16 code unit");

// Empty text comes back as an empty, non-null string: a null value would remove the field.
// The result is valid Unicode: a surrogate without its partner (a tag may store one) or a
// unit beyond UTF-16 becomes U+FFFD, as strict readers of what is shown refuse them.
inline QString toQString(const TagLib::String &s) {
  if (s.isEmpty()) return QStringLiteral("");
  const wchar_t *in = s.toCWString();
  const qsizetype size = qsizetype(s.size());
  QString out(size, Qt::Uninitialized);
  char16_t *dst = reinterpret_cast<char16_t *>(out.data());
  for (qsizetype i = 0; i < size; ++i) {
    const auto unit = static_cast<unsigned long>(in[i]);
    if (unit < 0xD800 || (unit > 0xDFFF && unit <= 0xFFFF)) {
      dst[i] = char16_t(unit);
    } else if (unit <= 0xDBFF && i + 1 < size && static_cast<unsigned long>(in[i + 1]) >= 0xDC00 &&
               static_cast<unsigned long>(in[i + 1]) <= 0xDFFF) {
      dst[i] = char16_t(unit);  // a whole pair
      dst[i + 1] = char16_t(in[i + 1]);
      ++i;
    } else {
      dst[i] = char16_t(0xFFFD);
    }
  }
  return out;
}

inline TagLib::String toTString(const QString &s) {
  std::wstring wide(size_t(s.size()), L'\0');
  const char16_t *in = reinterpret_cast<const char16_t *>(s.utf16());
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = wchar_t(in[i]);
  return TagLib::String(wide);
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
  return FileNames::encode(path);
}

}  // namespace QMKTagLib
