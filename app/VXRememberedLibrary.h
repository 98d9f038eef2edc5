#pragma once

#include <QString>
#include <QStringList>

// The library's files (paths, in order) kept from one run to the next, in a file beside the
// settings. Names are kept as their exact bytes, NUL-separated, so any name a Linux file
// system allows comes back as it was.
namespace VXRememberedLibrary {
QString filePath();
// Writes the list at once (replacing the file whole); false when it could not be written.
bool store(const QStringList &paths);
QStringList load();
void forget();
}  // namespace VXRememberedLibrary
