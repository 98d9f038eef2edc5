// Legacy-encoding conversion and the case and space transforms of an audio file's values.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/TextEncodings.h"
#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKLegacyEncoding.h"
#include "tagmodel/QMKLog.h"

namespace {

// The values callers pass as modifyType to getTagValue; any other value returns the text
// unchanged.
enum ModifyType { TrimSpaces = 0, CapitalizeWords = 1, Sentence = 2, Lower = 3, Upper = 4 };

// Empty but not null: a null QString means "absent" to the field dictionary.
QString emptyText() {
  return QStringLiteral("");
}

// Both sides are UTF-16, so the code units are handed over as they are, with the length counted in
// units.
icu::UnicodeString toIcu(const QString &s) {
  return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString &s) {
  if (s.isEmpty()) return emptyText();
  return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// Full Unicode case mapping with the root locale ("ß" upper-cases to "SS").
QString upper(const QString &s) {
  icu::UnicodeString u = toIcu(s);
  // Full mapping can change the length, so the result is rebuilt from the ICU string rather than
  // written back in place.
  u.toUpper(icu::Locale::getRoot());
  return fromIcu(u);
}

QString lower(const QString &s) {
  icu::UnicodeString u = toIcu(s);
  u.toLower(icu::Locale::getRoot());
  return fromIcu(u);
}

// Length in UTF-16 units of the character (code point) at i.
qsizetype charLength(const QString &s, qsizetype i) {
  // An unpaired high surrogate, or one at the end of the string, counts as a single unit.
  return (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) ? 2 : 1;
}

// First character upper case, all others lower case.
QString capitalized(const QString &word) {
  if (word.isEmpty()) return emptyText();
  // Splitting at the first code point keeps a surrogate pair whole; "ßA" becomes "SS" + "a" =
  // "SSa".
  const qsizetype first = charLength(word, 0);
  return upper(word.left(first)) + lower(word.mid(first));
}

bool isWordDelimiter(QChar c) {
  return c.isSpace();
}

// Whitespace is copied as it is, including runs of it, and each run between whitespace is
// capitalized: "hELLO  wORLD" becomes "Hello  World".
QString capitalizeEveryWord(const QString &text) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    if (isWordDelimiter(text.at(i))) {
      out += text.at(i++);
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && !isWordDelimiter(text.at(end))) ++end;
    out += capitalized(text.mid(i, end - i));
    i = end;
  }
  return out.isNull() ? emptyText() : out;
}

}  // namespace

QString QMKAudioFile::convertString(const QString &text, const QString &encoding) {
  // Reinterprets text read as Latin-1 as bytes in the given encoding. The text comes back as it
  // was when it is empty, cannot be expressed in Latin-1, fails to decode, or decodes to nothing.
  if (text.isEmpty()) return emptyText();
  // Text with characters outside Latin-1 was not misread Latin-1.
  const std::optional<QByteArray> bytes = TextEncodings::encodeLatin1(text);
  if (!bytes) return text;
  const std::optional<QString> decoded = TextEncodings::decode(*bytes, encoding);
  if (!decoded || decoded->isEmpty()) return text;
  return *decoded;
}

QString QMKAudioFile::convertStringToGEncoding(const QString &text) {
  if (text.isEmpty()) return emptyText();
  const std::optional<QByteArray> bytes = TextEncodings::encodeLatin1(text);
  if (!bytes) return text;
  // Same steps as convertString, but with the current legacy encoding, and a decode failure is
  // logged.
  const QString encoding = QMKLegacyEncoding::current();
  const std::optional<QString> decoded = TextEncodings::decode(*bytes, encoding);
  if (!decoded) {
    qCDebug(lcTagModel).noquote()
        << QStringLiteral("encode error:can't getCString with gEncoding:%1").arg(text);
    return text;
  }
  return decoded->isEmpty() ? text : *decoded;
}

void QMKAudioFile::convertToEncoding(const QString &encoding) {
  for (auto it = dicReadInfo_->begin(); it != dicReadInfo_->end(); ++it) {
    // The album image and values that are not strings are skipped; empty strings are left as they
    // are.
    if (it.key() == QMKField::AlbumImg) continue;
    QString *value = std::get_if<QString>(&it.value());
    if (!value || value->isEmpty()) continue;
    *value = convertString(*value, encoding);
  }
}

QString QMKAudioFile::sentenceCapitalizedString(const QString &text) const {
  // Only the very first character is raised, not the first of each sentence.
  return capitalized(text);
}

QString QMKAudioFile::getTagValue(const QString &text, int modifyType) const {
  switch (modifyType) {
    case TrimSpaces: {
      const QString trimmed = text.trimmed();
      return trimmed.isNull() ? emptyText() : trimmed;
    }
    case CapitalizeWords:
      return capitalizeEveryWord(text);
    case Sentence:
      return sentenceCapitalizedString(text);
    case Lower:
      return lower(text);
    case Upper:
      return upper(text);
    default:
      return text;
  }
}

// The count is reset to zero even when nothing changes. It goes up once per value that differs
// after the transform, across the read values and both custom-tag dictionaries.
bool QMKAudioFile::modifyTagWithType(int modifyType, long *tagChangedCount) {
  if (tagChangedCount) *tagChangedCount = 0;
  bool changed = false;
  auto apply = [&](QString &value) {
    const QString result = getTagValue(value, modifyType);
    // Values the transform leaves equal are not counted: Upper applied to "ABC" changes nothing.
    if (result == value) return;
    value = result;
    changed = true;
    if (tagChangedCount) ++*tagChangedCount;
  };
  for (auto it = dicReadInfo_->begin(); it != dicReadInfo_->end(); ++it)
    if (QString *value = std::get_if<QString>(&it.value())) apply(*value);
  for (auto it = dicCustomTags_.begin(); it != dicCustomTags_.end(); ++it) apply(it.value());
  for (auto it = dicURLCustomTags_.begin(); it != dicURLCustomTags_.end(); ++it) apply(it.value());
  // Status is set only when at least one value changed.
  if (changed) setStatus(Modified);
  return changed;
}
