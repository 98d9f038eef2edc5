#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

// A new file made in the folder of one it is to replace. Where the file system allows it,
// it has no name until it is put in place, so a save killed on the way leaves nothing
// behind; elsewhere it is a hidden ".NAME.qmk-XXXXXX" file that is removed on failure.
class QMKSiblingFile {
 public:
  // Creates the file for target, with target's permission bits and owner (st).
  // ok() is false when it cannot be made or cannot keep the owner.
  QMKSiblingFile(const QString &target, const struct stat &st);
  ~QMKSiblingFile();
  QMKSiblingFile(const QMKSiblingFile &) = delete;
  QMKSiblingFile &operator=(const QMKSiblingFile &) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // A path the finished file can be opened by, before it is put in place.
  QByteArray readablePath() const;
  // Puts the file in target's place (replacing it) and closes it; errno is set on failure.
  bool replaceTarget();

  // Test seam: false makes every new file a named one, as on file systems without
  // nameless files.
  static void setNamelessAllowedForTesting(bool allowed);

 private:
  QByteArray folder_;
  QByteArray target_;
  QByteArray name_;  // empty while the file has no name
  int fd_ = -1;
};
