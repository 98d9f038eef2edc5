#pragma once

#include <QSet>
#include <QString>
#include <functional>

// Moves files to the names the rename pattern built, one at a time:
//
// - The target is made of safe components (VXRenamePaths) below the destination folder:
//   the output folder when one is set, else the file's own folder. Subfolders are created;
//   an existing component must be a real folder, not a link that could lead elsewhere.
// - The target is claimed without a race: a rename that refuses to replace
//   (renameat2 RENAME_NOREPLACE, or link + unlink where that is missing). A name that is
//   taken gets "(1)", "(2)", ... before the extension, so two files given one name in a
//   run become "name.ext" and "name(1).ext" and nothing is ever overwritten.
// - Inside one file system the file is renamed: atomic, no copy of the audio, the inode
//   and its metadata kept. Across file systems it is copied to a hidden temporary name
//   beside the target, synced, its size checked, claimed under the target name, and only
//   then is the old file removed; a failure anywhere leaves the old file as it was.
//   Killed at any moment, each file exists under its old or its new name with its bytes.
// - A file that already has the built name stays as it is ("unchanged"); an empty built
//   name is skipped and reported, not turned into the folder's own name.
class VXRenameEngine {
 public:
  enum class Status { Renamed, Unchanged, Skipped, Failed };
  struct Result {
    Status status = Status::Failed;
    QString path;     // the file's path before
    QString newPath;  // where it is now (the old path when it did not move)
    QString error;    // why it did not move; empty when renamed
  };

  // outputRoot: the destination folder, or empty for each file's own folder. A dry run
  // plans the same targets (names taken earlier in the run count as taken) and changes
  // nothing on disk.
  explicit VXRenameEngine(const QString &outputRoot = {}, bool dryRun = false);

  // Moves the file at path to stem (the built name without extension; "/" makes
  // subfolders) plus the file's own extension.
  Result renameOne(const QString &path, const QString &stem);

  static QString statusName(Status status);  // "renamed", "unchanged", "skipped", "failed"

  // Test seams: take the copy path as if the target were on another file system, and a
  // hook called at named points of a copy ("copied", "claimed").
  static void setForceCopyForTesting(bool force);
  static void setStageHookForTesting(std::function<void(const char *stage)> hook);

 private:
  QString outputRoot_;
  bool dryRun_;
  QSet<QString> planned_;  // targets a dry run has handed out
};
