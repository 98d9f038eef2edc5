#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Legacy text encodings, backed by ICU converters. An encoding is identified by its ICU
// canonical converter name ("UTF-8", "windows-1251", "ibm-1386_P100-2001" for GBK, ...).
struct TextEncoding {
  QString name;         // ICU canonical converter name
  QString displayName;  // human-readable name for menus, e.g. "Chinese Simplified (GBK)"
};

namespace TextEncodings {
// Every converter ICU offers, UTF-8 among them, in ICU's order.
const QList<TextEncoding> &available();
// Canonical name for a converter name, an alias ICU knows (GBK, Shift_JIS, cp1251, ...) or
// a display name; empty when none matches.
QString canonicalName(const QString &nameAliasOrDisplayName);
QString displayName(const QString &encoding);
QString utf8();  // canonical name of UTF-8

// Decodes bytes up to the first zero byte in the given encoding. Nothing when the encoding
// is unknown or the bytes are not valid text in it (no silent substitution characters).
std::optional<QString> decode(const QByteArray &bytes, const QString &encoding);
// The Latin-1 bytes of text; nothing when it holds a character outside Latin-1.
std::optional<QByteArray> encodeLatin1(const QString &text);
}  // namespace TextEncodings
