/*
 * Lists ICU's converters with labels fit for menus, maps user-given names to ICU canonical names,
 * and decodes bytes with a fresh converter per call. available() builds the list once, on first
 * use; canonicalName() resolves through that list and ICU's aliases, and both displayName() and
 * decode() go through it. This means any spelling the list or ICU accepts works for both.
 * Converter closes each opened converter on every return path.
 */
#include "platform/TextEncodings.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <QHash>
#include <QSet>
#include <memory>

namespace {

struct ConverterCloser {
  void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Converters are not thread-safe, so every call opens its own; ICU shares the tables.
Converter openConverter(const QString &name) {
  // ucnv_open treats an empty name as the platform default, which is not what was asked.
  if (name.trimmed().isEmpty()) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter conv(ucnv_open(name.toLatin1().constData(), &status));
  if (U_FAILURE(status)) return nullptr;
  return conv;
}

// Language names for the encodings people pick most, by IANA name: ICU itself only knows
// converter names.
const QHash<QString, QString> &friendlyNames() {
  static const QHash<QString, QString> names{
      {"UTF-8", "Unicode (UTF-8)"},
      {"UTF-16", "Unicode (UTF-16)"},
      {"UTF-16BE", "Unicode (UTF-16BE)"},
      {"UTF-16LE", "Unicode (UTF-16LE)"},
      {"UTF-32", "Unicode (UTF-32)"},
      {"ISO-8859-1", "Western (ISO Latin 1)"},
      {"ISO-8859-2", "Central European (ISO Latin 2)"},
      {"ISO-8859-5", "Cyrillic (ISO 8859-5)"},
      {"ISO-8859-7", "Greek (ISO 8859-7)"},
      {"ISO-8859-9", "Turkish (ISO Latin 5)"},
      {"windows-1250", "Central European (Windows)"},
      {"windows-1251", "Cyrillic (Windows)"},
      {"windows-1252", "Western (Windows Latin 1)"},
      {"windows-1253", "Greek (Windows)"},
      {"windows-1254", "Turkish (Windows)"},
      {"windows-1255", "Hebrew (Windows)"},
      {"windows-1256", "Arabic (Windows)"},
      {"windows-1257", "Baltic (Windows)"},
      {"windows-1258", "Vietnamese (Windows)"},
      {"KOI8-R", "Cyrillic (KOI8-R)"},
      {"KOI8-U", "Ukrainian (KOI8-U)"},
      {"GBK", "Chinese Simplified (GBK)"},
      {"GB2312", "Chinese Simplified (GB 2312)"},
      {"GB18030", "Chinese Simplified (GB 18030)"},
      {"Big5", "Chinese Traditional (Big 5)"},
      {"Big5-HKSCS", "Chinese Traditional (Big 5 HKSCS)"},
      {"Shift_JIS", "Japanese (Shift JIS)"},
      {"EUC-JP", "Japanese (EUC)"},
      {"ISO-2022-JP", "Japanese (ISO 2022-JP)"},
      {"EUC-KR", "Korean (EUC)"},
      {"TIS-620", "Thai (TIS 620)"},
  };
  return names;
}

// Name of the converter under one naming standard such as IANA or MIME; empty when ICU fails or
// has no name in that standard.
QString standardName(const char *name, const char *standard) {
  UErrorCode status = U_ZERO_ERROR;
  const char *s = ucnv_getStandardName(name, standard, &status);
  return U_SUCCESS(status) && s ? QString::fromLatin1(s) : QString();
}

// Picks a label in this order: ICU's display name when it says more than the converter name, then
// the friendly name for the IANA or MIME name, then "standard (internal)", and last the converter
// name alone. For example, a converter whose IANA name is "windows-1251" is shown as "Cyrillic
// (Windows)".
QString makeDisplayName(const char *name) {
  const QString internal = QString::fromLatin1(name);
  QString shown;
  UErrorCode status = U_ZERO_ERROR;
  Converter conv(ucnv_open(name, &status));
  if (conv && U_SUCCESS(status)) {
    UChar buf[128];
    status = U_ZERO_ERROR;
    const int32_t len = ucnv_getDisplayName(conv.get(), "en", buf, 128, &status);
    if (U_SUCCESS(status) && len > 0) shown = QString::fromUtf16(buf, qMin(len, 128));
  }
  // ICU's own display name is usually the converter name again, without options.
  if (!shown.isEmpty() && shown != internal && shown != internal.section(u',', 0, 0)) return shown;
  QString standard = standardName(name, "IANA");
  if (standard.isEmpty()) standard = standardName(name, "MIME");
  if (standard.isEmpty()) return internal;
  const QString friendly = friendlyNames().value(standard);
  if (!friendly.isEmpty()) return friendly;
  return standard == internal ? internal : standard + " (" + internal + ")";
}

QList<TextEncoding> buildList() {
  QList<TextEncoding> list;
  const int32_t count = ucnv_countAvailable();
  for (int32_t i = 0; i < count; ++i) {
    const char *name = ucnv_getAvailableName(i);
    if (!name) continue;
    list.append({QString::fromLatin1(name), makeDisplayName(name)});
  }
  // Display names identify an encoding too, so they must be unique.
  QHash<QString, int> uses;
  for (const TextEncoding &e : list) ++uses[e.displayName];
  // Example: two converters both labelled "X", named a and b, become "X [a]" and "X [b]". An entry
  // labelled with its own converter name keeps that label, since converter names already differ.
  for (TextEncoding &e : list)
    if (uses.value(e.displayName) > 1 && e.displayName != e.name)
      e.displayName += " [" + e.name + "]";
  return list;
}

}  // namespace

namespace TextEncodings {

// Built once, on the first call; a function-local static makes that initialisation thread-safe.
const QList<TextEncoding> &available() {
  static const QList<TextEncoding> list = buildList();
  return list;
}

// Tries three steps in order: an exact converter or display name from the list, then a name ICU
// can open (the canonical name comes from ucnv_getName), then a display name ignoring case. An
// alias such as "cp1251" is found by the second step. Surrounding whitespace is ignored, and empty
// or unmatched input gives an empty string.
QString canonicalName(const QString &nameAliasOrDisplayName) {
  const QString wanted = nameAliasOrDisplayName.trimmed();
  if (wanted.isEmpty()) return {};
  const auto &list = available();
  for (const TextEncoding &e : list)
    if (e.name == wanted || e.displayName == wanted) return e.name;
  if (Converter conv = openConverter(wanted)) {
    UErrorCode status = U_ZERO_ERROR;
    const char *name = ucnv_getName(conv.get(), &status);
    if (U_SUCCESS(status) && name) return QString::fromLatin1(name);
  }
  for (const TextEncoding &e : list)
    if (e.displayName.compare(wanted, Qt::CaseInsensitive) == 0) return e.name;
  return {};
}

QString displayName(const QString &encoding) {
  const QString name = canonicalName(encoding);
  for (const TextEncoding &e : available())
    if (e.name == name) return e.displayName;
  // An unknown encoding is echoed back as given, so the label is empty only when the input was.
  return name.isEmpty() ? encoding : name;
}

QString utf8() {
  return QStringLiteral("UTF-8");
}

std::optional<QString> decode(const QByteArray &bytes, const QString &encoding) {
  // An unknown name canonicalises to empty, which openConverter refuses, so decode returns
  // nothing.
  const QString name = canonicalName(encoding);
  Converter conv = openConverter(name);
  if (!conv) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // Stop at the first byte sequence that is not text in this encoding instead of
  // substituting U+FFFD, so the caller learns the bytes were not in this encoding.
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;

  const qsizetype zero = bytes.indexOf('\0');
  const qsizetype length = zero < 0 ? bytes.size() : zero;
  if (length == 0) return QString();
  // Keeps byte and buffer sizes well inside the int32_t that ucnv_toUChars takes.
  if (length > (1 << 29)) return std::nullopt;

  // Starts with one UTF-16 unit per byte plus slack. On overflow, ICU reports the length it needs,
  // so the buffer grows to that plus one and the second attempt converts again.
  QString out(length + 8, Qt::Uninitialized);
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    const int32_t produced =
        ucnv_toUChars(conv.get(), reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                      bytes.constData(), int32_t(length), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(produced + 1);
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    // produced counts the UTF-16 units written; the rest of the buffer is dropped.
    out.truncate(produced);
    return out;
  }
  return std::nullopt;
}

std::optional<QByteArray> encodeLatin1(const QString &text) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar c : text) {
    // Each UTF-16 unit must fit in one byte: "é" (U+00E9) becomes 0xE9, while "€" (U+20AC), or
    // either half of a surrogate pair, gives nothing.
    if (c.unicode() > 0xFF) return std::nullopt;
    out.append(char(c.unicode()));
  }
  return out;
}

}  // namespace TextEncodings
