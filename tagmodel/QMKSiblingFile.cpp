/*
 * Makes the file that will replace a target, in the target's own folder. Where /proc/self/fd can
 * be searched and the file system takes O_TMPFILE, the file has no name. Otherwise it is a hidden
 * file made by mkostemp. Either way it gets the target's permission bits and, when they differ,
 * its owner. replaceTarget gives a nameless file a hidden name with linkat and then renames that
 * name over the target. Until that rename succeeds, the destructor closes the descriptor and
 * unlinks any name still held.
 */
#include "tagmodel/QMKSiblingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <cerrno>

#include "platform/FileNames.h"

namespace {

// Read on each construction and changed only through setNamelessAllowedForTesting.
std::atomic<bool> gNamelessAllowed{true};

// The stem shared by both hidden-name forms: for "song.mp3" in "/music" it is
// "/music/.song.mp3.qmk-". Callers append "XXXXXX" or a random suffix.
QByteArray hiddenName(const QByteArray &folder, const QString &fileName) {
  return folder + "/." + FileNames::encode(fileName) + ".qmk-";
}

}  // namespace

QMKSiblingFile::QMKSiblingFile(const QString &target, const struct stat &st) {
  const QFileInfo info(target);
  folder_ = FileNames::encode(info.absolutePath());
  target_ = FileNames::encode(info.absoluteFilePath());
  // A file without a name is reached through /proc until it is given one.
  if (gNamelessAllowed.load() && ::access("/proc/self/fd", X_OK) == 0)
    fd_ = ::open(folder_.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Also reached when O_TMPFILE is refused. mkostemp rewrites the six X's in name_ in place, so
  // name_ then holds the real path.
  if (fd_ < 0) {
    name_ = hiddenName(folder_, info.fileName()) + "XXXXXX";
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) return;
  }
  ::fchmod(fd_, st.st_mode & 07777);
  // fchown is tried only when the owner or group differs from this process. If it fails, the file
  // is dropped and ok() turns false, so the target is never replaced by a file with another owner.
  if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
      ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
    ::close(fd_);
    fd_ = -1;
    if (!name_.isEmpty()) ::unlink(name_.constData());
    name_.clear();
  }
}

// After a successful replaceTarget, fd_ is -1 and name_ is empty, so nothing is closed or removed
// here.
QMKSiblingFile::~QMKSiblingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!name_.isEmpty()) ::unlink(name_.constData());
}

void QMKSiblingFile::setNamelessAllowedForTesting(bool allowed) {
  gNamelessAllowed.store(allowed);
}

QByteArray QMKSiblingFile::readablePath() const {
  // Valid only while fd_ is open. For example, descriptor 7 gives "/proc/self/fd/7".
  return name_.isEmpty() ? "/proc/self/fd/" + QByteArray::number(fd_) : name_;
}

bool QMKSiblingFile::replaceTarget() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  if (name_.isEmpty()) {
    // A name can only be given under one not taken: a hidden one first, then the rename.
    const QByteArray stem = hiddenName(folder_, QFileInfo(FileNames::decode(target_)).fileName());
    const QByteArray self = readablePath();
    // Up to 100 tries with a random 24-bit suffix in base 36 (0xffffff gives "9zldr"). Only EEXIST
    // leads to another try; any other linkat error returns with its errno. AT_SYMLINK_FOLLOW makes
    // linkat link the open file behind the /proc entry rather than the entry itself.
    for (int attempt = 0; attempt < 100 && name_.isEmpty(); ++attempt) {
      const QByteArray candidate =
          stem + QByteArray::number(QRandomGenerator::global()->generate() & 0xffffff, 36);
      if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(),
                   AT_SYMLINK_FOLLOW) == 0)
        name_ = candidate;
      else if (errno != EEXIST)
        return false;
    }
    if (name_.isEmpty()) return false;
  }
  // If the rename fails, name_ still holds the hidden name, so the destructor removes it.
  if (::rename(name_.constData(), target_.constData()) != 0) return false;
  // Cleared before the close so the destructor does not unlink the name that now belongs to the
  // target.
  name_.clear();
  ::close(fd_);
  fd_ = -1;
  return true;
}
