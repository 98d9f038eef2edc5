#pragma once

#include <QString>
#include <QStringList>

// Turns a built name into the path components below the destination folder. A "/" in a
// value makes subfolders on purpose ("AC/DC"), but nothing in a value may steer the file
// out of that folder: empty and "." components are dropped, ".." becomes "_", NUL becomes
// "_", and a component longer than the file system allows is shortened (the file name
// keeping its extension). So an artist "../../x" or "/etc/passwd" stays inside.
namespace VXRenamePaths {

// Longest file name, in bytes of its encoded form (NAME_MAX of Linux file systems).
constexpr int kMaxNameBytes = 255;

// Folder components followed by the file name (stem + "." + extension); empty when
// nothing usable is left of the stem.
QStringList safeComponents(const QString &stem, const QString &extension,
                           int maxBytes = kMaxNameBytes);
// name shortened at a character boundary until it encodes into maxBytes, keeping the
// extension when it has one (the extension alone is never cut).
QString shortened(const QString &name, const QString &extension, int maxBytes = kMaxNameBytes);
// "base(n).ext" (or "base(n)" without extension), shortened to fit.
QString numbered(const QString &base, const QString &extension, int n,
                 int maxBytes = kMaxNameBytes);

}  // namespace VXRenamePaths
