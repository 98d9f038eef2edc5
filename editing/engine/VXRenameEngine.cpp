/*
 * Moves one file per renameOne call to a target built from safe path components under the output
 * folder or the file's own folder. Each candidate name is checked with lstat and claimed with
 * VXNoReplaceRename, and a name already taken moves on to the numbered form. EXDEV switches to
 * copyBeside, which writes a synced copy in the target folder; that copy is claimed under the
 * target name before the source is unlinked. A dry run only reserves names in planned_. The
 * force-copy flag and the stage hook are process-wide and shared by every engine.
 */
#include "editing/engine/VXRenameEngine.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "editing/VXEditingLog.h"
#include "editing/engine/VXNoReplaceRename.h"
#include "editing/engine/VXRenameNameBuilder.h"
#include "editing/engine/VXRenamePaths.h"
#include "platform/FileNames.h"

namespace {

// Read on each attempt; when set, the first no-replace rename is not tried and EXDEV is taken as
// its result.
std::atomic<bool> gForceCopy{false};
// Called synchronously inside renameOne, on whichever thread runs it, at "copied" and "claimed".
std::function<void(const char *)> gStageHook;

// Numbers 0 to 99999 are tried (0 is the bare name, the rest numbered forms) before giving up with
// "no free name".
constexpr int kMaxCounter = 100000;

void stage(const char *name) {
  if (gStageHook) gStageHook(name);
}

QString describe(int err) {
  return QString::fromLocal8Bit(std::strerror(err));
}

// "/a/b.mp3" gives "/a", "/b.mp3" gives "/", and a bare "b.mp3" gives an empty folder.
QString folderOf(const QString &path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash < 0) return QString();  // relative to the working folder
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path) {
  // With no slash lastIndexOf is -1, so the whole path is the name.
  return path.mid(path.lastIndexOf(u'/') + 1);
}

QString childOf(const QString &folder, const QString &name) {
  // An empty folder keeps the name relative to the working folder, and a folder ending in "/",
  // such as the root, gets no second slash.
  if (folder.isEmpty()) return name;
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

bool isWriteRefusal(int err) {
  return err == EACCES || err == EPERM || err == EROFS;
}

QString folderProblem(const QString &folder, int err) {
  if (isWriteRefusal(err))
    return QStringLiteral("target folder not writable: %1 (%2)")
        .arg(FileNames::shown(folder), describe(err));
  return QStringLiteral("cannot use target folder %1: %2")
      .arg(FileNames::shown(folder), describe(err));
}

// A subfolder made from a value: created when missing; an existing one must be a real
// folder, since a link there could lead anywhere.
bool ensureSubfolder(const QString &folder, QString *error) {
  const QByteArray p = FileNames::encode(folder);
  // mkdir is tried first; on EEXIST, lstat, which does not follow links, decides whether the
  // existing entry is itself a folder.
  if (::mkdir(p.constData(), 0777) == 0) return true;
  const int err = errno;
  struct stat st {};
  if (err == EEXIST && ::lstat(p.constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    *error = QStringLiteral("target folder %1 is not a folder").arg(FileNames::shown(folder));
    return false;
  }
  *error = folderProblem(folder, err);
  return false;
}

// Short writes are resumed from where they stopped and EINTR is retried; a zero-byte write counts
// as failure so the loop cannot spin.
bool writeAll(int fd, const char *data, ssize_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

// A synced copy of src under a hidden temporary name in folder, with the size checked and
// the mode and times kept; its path, or empty with the reason in error.
QString copyBeside(const QByteArray &src, const QString &folder, QString *error) {
  const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *error = QStringLiteral("copy failed: %1").arg(describe(errno));
    return {};
  }
  struct stat st {};
  // The check uses the opened descriptor, so it applies to the file actually being read.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    *error = QStringLiteral("copy failed: not a regular file");
    return {};
  }
  // The template lives in the target folder, so the copy is on the target's file system and the
  // later claim there stays within it. mkostemp rewrites the X characters in place, which is why
  // tmp is a mutable buffer, and creates the file exclusively.
  QByteArray tmp = FileNames::encode(childOf(folder, QStringLiteral(".qm-rename-XXXXXX")));
  const int out = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    *error = isWriteRefusal(err) ? folderProblem(folder, err)
                                 : QStringLiteral("copy failed: %1").arg(describe(err));
    return {};
  }
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  bool ok = true;
  int err = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      err = errno;
      break;
    }
    if (n == 0) break;
    if (!writeAll(out, buffer.constData(), n)) {
      ok = false;
      err = errno;
      break;
    }
  }
  struct stat written {};
  // Mode, owner and times are best effort and their failures are ignored; only the fsync, the size
  // check and close decide success.
  if (ok) {
    ::fchmod(out, st.st_mode & 07777);
    if (::fchown(out, st.st_uid, st.st_gid) != 0) {
      // Another owner is kept only by root; the copy then belongs to the one renaming.
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (::fsync(out) != 0) {
      ok = false;
      err = errno;
    } else if (::fstat(out, &written) != 0 || written.st_size != st.st_size) {
      ok = false;
      err = EIO;
    }
  }
  ::close(in);
  // close can report a delayed write error; it is recorded only if nothing failed earlier, so the
  // first reason wins.
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // On any failure the temporary file is unlinked, so no partial copy is left in the target
  // folder.
  if (!ok) {
    ::unlink(tmp.constData());
    *error = QStringLiteral("copy failed: %1").arg(describe(err));
    return {};
  }
  stage("copied");
  return FileNames::decode(tmp);
}

}  // namespace

VXRenameEngine::VXRenameEngine(const QString &outputRoot, bool dryRun)
    : outputRoot_(outputRoot), dryRun_(dryRun) {}

QString VXRenameEngine::statusName(Status status) {
  switch (status) {
    case Status::Renamed:
      return QStringLiteral("renamed");
    case Status::Unchanged:
      return QStringLiteral("unchanged");
    case Status::Skipped:
      return QStringLiteral("skipped");
    case Status::Failed:
      return QStringLiteral("failed");
  }
  return {};
}

void VXRenameEngine::setForceCopyForTesting(bool force) {
  gForceCopy = force;
}

void VXRenameEngine::setStageHookForTesting(std::function<void(const char *)> hook) {
  gStageHook = std::move(hook);
}

VXRenameEngine::Result VXRenameEngine::renameOne(const QString &path, const QString &stem) {
  // The result starts as Failed with newPath equal to path, so every early return reports an
  // unmoved file with only error filled in.
  Result r;
  r.path = path;
  r.newPath = path;
  const QString extension = VXRenameNameBuilder::extensionOf(nameOf(path));
  const QStringList parts = VXRenamePaths::safeComponents(stem, extension);
  if (parts.isEmpty()) {
    r.status = Status::Skipped;
    r.error = QStringLiteral("empty name");
    return r;
  }
  const QByteArray src = FileNames::encode(path);
  struct stat srcSt {};
  // lstat does not follow links; its device and inode later recognise a target that is this very
  // file.
  if (::lstat(src.constData(), &srcSt) != 0) {
    r.error = QStringLiteral("cannot read the file: %1").arg(describe(errno));
    return r;
  }

  // Trailing slashes are chopped, but a lone "/" is kept.
  QString folder = outputRoot_.isEmpty() ? folderOf(path) : outputRoot_;
  while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
  // Every part but the last is a subfolder, created in order below folder; a dry run builds the
  // path without creating anything.
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    folder = childOf(folder, parts[i]);
    if (!dryRun_ && !ensureSubfolder(folder, &r.error)) return r;
  }

  const QString fileName = parts.last();
  // The last part ends in "." plus the extension; for "Song.mp3" and "mp3", 8 - 3 - 1 = 4
  // characters leave "Song" as the base of numbered names.
  const QString base =
      extension.isEmpty() ? fileName : fileName.left(fileName.size() - extension.size() - 1);
  QString copied;  // the synced copy, once the file had to cross file systems
  const auto cleanUp = [&] {
    if (!copied.isEmpty()) ::unlink(FileNames::encode(copied).constData());
  };
  for (int n = 0; n < kMaxCounter; ++n) {
    const QString target =
        childOf(folder, n == 0 ? fileName : VXRenamePaths::numbered(base, extension, n));
    const QByteArray dst = FileNames::encode(target);
    struct stat st {};
    const bool taken = ::lstat(dst.constData(), &st) == 0;
    // The same device and inode mean the candidate already is this file, under the same name or a
    // hard link, so nothing moves and any copy is removed.
    if (taken && st.st_dev == srcSt.st_dev && st.st_ino == srcSt.st_ino) {
      cleanUp();
      r.status = Status::Unchanged;
      r.error = QStringLiteral("the file already has this name");
      return r;
    }
    if (taken) continue;
    if (dryRun_) {
      // planned_ holds names handed out earlier in the dry run, so two files built to one name get
      // distinct targets, as a real run would give them.
      if (planned_.contains(target)) continue;
      planned_.insert(target);
      r.status = Status::Renamed;
      r.newPath = target;
      return r;
    }
    int err = 0;
    // The copy is made only once; later numbered attempts reuse it instead of copying again.
    if (copied.isEmpty()) {
      err = gForceCopy ? EXDEV : VXNoReplaceRename(src, dst);
      if (err == EXDEV) {
        copied = copyBeside(src, folder, &r.error);
        if (copied.isEmpty()) return r;
      }
    }
    if (!copied.isEmpty()) {
      // The copy sits in the target folder, so this claim stays inside one file system and still
      // refuses to replace.
      err = VXNoReplaceRename(FileNames::encode(copied), dst);
      if (err == 0) {
        // Cleared first so that cleanUp no longer deletes what is now the file under its new name.
        copied.clear();
        stage("claimed");
        if (::unlink(src.constData()) != 0) {
          // Both copies would stay: take the new one back so the file is where it was.
          const int unlinkErr = errno;
          ::unlink(dst.constData());
          r.error = QStringLiteral("cannot remove the old file: %1").arg(describe(unlinkErr));
          return r;
        }
      }
    }
    // EEXIST means another entry took the name after the lstat check; the next number is tried and
    // any copy is kept.
    if (err == EEXIST) continue;
    if (err != 0) {
      cleanUp();
      r.error = isWriteRefusal(err) ? folderProblem(folder, err)
                                    : QStringLiteral("rename failed: %1").arg(describe(err));
      return r;
    }
    qCDebug(lcEditing).noquote() << QStringLiteral("destPath:%1").arg(target);
    r.status = Status::Renamed;
    r.newPath = target;
    return r;
  }
  // Reached only when every numbered name was taken; the copy, if any, is removed.
  cleanUp();
  r.error = QStringLiteral("no free name for %1").arg(FileNames::shown(fileName));
  return r;
}
