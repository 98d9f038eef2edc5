#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include "library/VXLibraryTableModel.h"

// The paths in the library plus those an import has claimed but not yet inserted. Import
// workers check and claim a path in one locked step, so a path can enter the library once
// even when it is given twice or by two imports at the same time.
class VXImportPathIndex {
 public:
  void rebuild(const QMKAudioFileList &items);
  // True when path is neither in the library nor claimed; it is then claimed.
  bool claim(const QString &path);
  void release(const QString &path);  // a claimed path that could not be read
  void commit(const QString &path);   // a claimed path now in the library
  void remove(const QString &path);   // a path that left the library
  bool contains(const QString &path) const;

 private:
  mutable QMutex mutex_;
  QHash<QString, int> present_;
  QSet<QString> claimed_;
};
