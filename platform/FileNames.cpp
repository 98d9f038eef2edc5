/*
 * Converts between file-name bytes and QString so that bytes which are not UTF-8 survive a round
 * trip. decode takes QFile::decodeName's result when it has no U+FFFD, and otherwise walks the
 * bytes sequence by sequence, keeping each bad byte as a lone low surrogate. encode, hasRawBytes
 * and shown all find those surrogates with isRaw; canonical combines encode, realpath and decode.
 */
#include "platform/FileNames.h"

#include <stdlib.h>

#include <QFile>

namespace FileNames {

namespace {

constexpr char16_t kFirstRaw = 0xDC80;
constexpr char16_t kLastRaw = 0xDCFF;

bool isRaw(const QChar *chars, qsizetype i) {
  const char16_t c = chars[i].unicode();
  // The low half of a surrogate pair is text, not a raw byte.
  return c >= kFirstRaw && c <= kLastRaw && (i == 0 || !chars[i - 1].isHighSurrogate());
}

// Length of the valid UTF-8 sequence at bytes[i], or 0 (overlong forms, surrogates and
// code points above U+10FFFF are invalid).
int validSequence(const unsigned char *b, qsizetype i, qsizetype n) {
  const unsigned char c = b[i];
  if (c < 0x80) return 1;
  int length;
  char32_t min;
  char32_t cp;
  // The lead byte sets the length: 110xxxxx gives 2, 1110xxxx gives 3, 11110xxx gives 4; a
  // continuation byte or any other lead is invalid on its own.
  if ((c & 0xE0) == 0xC0) {
    length = 2, min = 0x80, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3, min = 0x800, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4, min = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + length > n) return 0;
  for (int k = 1; k < length; ++k) {
    if ((b[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b[i + k] & 0x3F);
  }
  // For example C0 80 assembles code point 0, below the minimum 0x80 for two bytes, so the
  // overlong form is rejected.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

QString decode(const QByteArray &bytes) {
  const QString plain = QFile::decodeName(bytes);
  if (!plain.contains(QChar::ReplacementCharacter)) return plain;
  // Some byte was not UTF-8 (or the name holds U+FFFD itself): decode sequence by sequence.
  const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
  const qsizetype n = bytes.size();
  QString out;
  out.reserve(n);
  for (qsizetype i = 0; i < n;) {
    const int length = validSequence(b, i, n);
    if (length == 0) {
      // For example the bytes 'a', 0xFF, 'b' become 'a', U+DCFF, 'b', and encode turns U+DCFF back
      // into 0xFF.
      out.append(QChar(char16_t(0xDC00 + b[i])));
      ++i;
    } else {
      out.append(QString::fromUtf8(bytes.constData() + i, length));
      i += length;
    }
  }
  return out;
}

bool hasRawBytes(const QString &name) {
  const QChar *chars = name.constData();
  for (qsizetype i = 0; i < name.size(); ++i)
    if (isRaw(chars, i)) return true;
  return false;
}

QByteArray encode(const QString &name) {
  if (!hasRawBytes(name)) return QFile::encodeName(name);
  const QChar *chars = name.constData();
  QByteArray out;
  qsizetype start = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (!isRaw(chars, i)) continue;
    out += QFile::encodeName(name.mid(start, i - start));
    // The text between raw characters goes through encodeName as usual; each raw character becomes
    // its single byte again.
    out += char(chars[i].unicode() - 0xDC00);
    start = i + 1;
  }
  out += QFile::encodeName(name.mid(start));
  return out;
}

QString shown(const QString &name) {
  if (!hasRawBytes(name)) return name;
  QString out = name;
  for (qsizetype i = 0; i < out.size(); ++i)
    if (isRaw(name.constData(), i)) out[i] = QChar::ReplacementCharacter;
  return out;
}

QString canonical(const QString &path) {
  // Given nullptr, realpath allocates the result, which is freed with free once it has been
  // decoded.
  char *real = ::realpath(encode(path).constData(), nullptr);
  if (!real) return {};
  const QString out = decode(QByteArray(real));
  ::free(real);
  return out;
}

}  // namespace FileNames
