#include "editing/engine/VXNoReplaceRename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int VXNoReplaceRename(const QByteArray &src, const QByteArray &dst) {
  if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  // A hard link claims the name just as surely.
  if (::link(src.constData(), dst.constData()) == 0) {
    if (::unlink(src.constData()) == 0) return 0;
    err = errno;
    ::unlink(dst.constData());
    return err;
  }
  err = errno;
  if (err != EPERM && err != ENOTSUP && err != EMLINK) return err;
  // Neither (some foreign file systems): look, then rename. The only window left.
  struct stat st {};
  if (::lstat(dst.constData(), &st) == 0) return EEXIST;
  return ::rename(src.constData(), dst.constData()) == 0 ? 0 : errno;
}
