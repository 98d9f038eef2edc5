/*
 * Keeps the library's path list in library.paths, beside the settings file. store() encodes each
 * path and ends it with a NUL. It writes through QSaveFile, so the old file stays until commit
 * succeeds, and an empty list deletes the file instead. load() splits on NUL, skips empty pieces
 * and returns nothing when the file is absent.
 */
#include "app/VXRememberedLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/FileNames.h"
#include "platform/UserDefaults.h"

namespace VXRememberedLibrary {

QString filePath() {
  return QFileInfo(UserDefaults::standard().filePath()).absolutePath() +
         QStringLiteral("/library.paths");
}

bool store(const QStringList &paths) {
  if (paths.isEmpty()) {
    forget();
    return true;
  }
  QByteArray data;
  data.reserve(paths.size() * 64);
  for (const QString &path : paths) {
    data += FileNames::encode(path);
    data += '\0';
  }
  // The settings folder may not exist yet on a first run.
  QDir().mkpath(QFileInfo(filePath()).absolutePath());
  QSaveFile file(filePath());
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(data);
  return file.commit();
}

QStringList load() {
  QFile file(filePath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList paths;
  for (const QByteArray &name : file.readAll().split('\0'))
    if (!name.isEmpty()) paths.append(FileNames::decode(name));
  return paths;
}

void forget() {
  QFile::remove(filePath());
}

}  // namespace VXRememberedLibrary
