#pragma once

#include <QByteArray>
#include <QString>

// File names on Linux are bytes. Qt decodes them with the locale's file-name encoding
// (UTF-8 for Qt 6) and turns every byte that is not valid UTF-8 into U+FFFD, so a file
// named that way could never be opened again by its QString name.
//
// These helpers keep the exact bytes: a name that is valid UTF-8 decodes as
// QFile::decodeName gives it, and each byte of a sequence that is not valid UTF-8 becomes
// the lone low surrogate U+DC00 + byte (U+DC80..U+DCFF; ASCII bytes are always valid).
// Valid UTF-8 never decodes to a lone surrogate, so encode() gives back the same bytes.
//
// A name holding such bytes reaches the disk only through encode() (the tag model's
// nativePath and the POSIX calls beside it); Qt's file classes would spell it with U+FFFD.
namespace FileNames {
QString decode(const QByteArray &bytes);
QByteArray encode(const QString &name);
// Whether name holds bytes that are not UTF-8, which Qt's file classes cannot reach.
bool hasRawBytes(const QString &name);
// The name for people and JSON: each raw byte shown as U+FFFD.
QString shown(const QString &name);
// The absolute path without symbolic links, "." or ".." (realpath); empty when the
// file does not exist.
QString canonical(const QString &path);
}  // namespace FileNames
