/*
 * Tracks paths already in the library as counts, and paths claimed by running imports as a set,
 * both under one mutex. claim reserves a path found in neither. A claim ends in release, which
 * drops it, or commit, which counts it.
 */
#include "library/VXImportPathIndex.h"

void VXImportPathIndex::rebuild(const QMKAudioFileList &items) {
  QHash<QString, int> present;
  present.reserve(items.size());
  for (const auto &item : items)
    if (item) ++present[item->filePath()];
  QMutexLocker lock(&mutex_);
  present_.swap(present);
}

bool VXImportPathIndex::claim(const QString &path) {
  QMutexLocker lock(&mutex_);
  if (present_.contains(path) || claimed_.contains(path)) return false;
  claimed_.insert(path);
  return true;
}

void VXImportPathIndex::release(const QString &path) {
  QMutexLocker lock(&mutex_);
  claimed_.remove(path);
}

void VXImportPathIndex::commit(const QString &path) {
  QMutexLocker lock(&mutex_);
  claimed_.remove(path);
  ++present_[path];
}

void VXImportPathIndex::remove(const QString &path) {
  QMutexLocker lock(&mutex_);
  auto it = present_.find(path);
  if (it != present_.end() && --it.value() <= 0) present_.erase(it);
}

bool VXImportPathIndex::contains(const QString &path) const {
  QMutexLocker lock(&mutex_);
  return present_.contains(path) || claimed_.contains(path);
}
