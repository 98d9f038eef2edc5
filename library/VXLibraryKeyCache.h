#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "library/VXLibraryTableModel.h"

struct VXColumnEntry;

// Case-folded search and sort keys of the library's files, per column, in flat arrays, so
// that a search or a sort command over 100,000 files reads a few megabytes of contiguous
// memory instead of every file's field dictionary.
//
// Keys are taken lazily, a column at a time, and retaken only for files whose dictionary
// changed since (QMKFieldDictionary revisions: one read tells whether anything changed at
// all). The cache follows one list, the library; it notices by itself when that list was
// reordered, grew or shrank, and keeps the keys of the files still in it.
class VXLibraryKeyCache {
 public:
  VXLibraryKeyCache();
  ~VXLibraryKeyCache();
  VXLibraryKeyCache(const VXLibraryKeyCache &) = delete;
  VXLibraryKeyCache &operator=(const VXLibraryKeyCache &) = delete;

  // Positions in list, ascending, of the files whose value in column is non-empty and
  // contains text, compared case-insensitively. text must not be empty.
  QList<int> search(const QMKAudioFileList &list, const VXColumnEntry &column, const QString &text);
  // Sorts list in place by the column's value compared case-insensitively, code unit by
  // code unit; files without a value go last in either direction, equal values keep their
  // order.
  void sort(QMKAudioFileList &list, const VXColumnEntry &column, bool descending);
  // Forgets everything.
  void clear();

 private:
  struct Column;
  void sync(const QMKAudioFileList &list);
  void realign(const QMKAudioFileList &list);
  void refresh();
  Column &column(const VXColumnEntry &entry);
  void take(Column &c, quint32 slot) const;
  void rank(Column &c) const;
  void compact(Column &c) const;
  void count(Column &c) const;

  // A slot holds one file's keys; a file keeps its slot while it stays in the list.
  std::vector<const QMKAudioFile *> files_;     // the list as last seen, by position
  std::vector<quint32> slotOf_;                 // position -> slot
  std::vector<const QMKAudioFile *> slotFile_;  // null when the slot is free
  std::vector<quint64> slotRevision_;           // dictionary revision the keys were taken at
  std::vector<std::unique_ptr<Column>> columns_;
  quint64 seenRevision_ = 0;  // latest revision when every key was last current
  struct Move {
    quint32 from, slot;  // a file's position before a sort, and its slot
  };
  std::vector<quint32> start_;  // sort scratch: next position of each bucket
  std::vector<Move> moves_;     // sort scratch: what lands at each position
  std::vector<quint64> hits_;   // search scratch: one bit per slot
  QMKAudioFileList spare_;      // the list's previous buffer, emptied
};
