#include "tagmodel/QMKSafeSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <taglib/tfilestream.h>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/FileNames.h"
#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKAudioPayload.h"
#include "tagmodel/QMKEditStream.h"
#include "tagmodel/QMKNestingScan.h"
#include "tagmodel/QMKSiblingFile.h"
#include "tagmodel/QMKTagRoom.h"
#include "tagmodel/QMKTagSummary.h"

namespace {

std::atomic<qint64> gWriteBudget{-1};
QMutex gHookMutex;
std::function<void(const char *)> gStageHook;

void stage(const char *name) {
  std::function<void(const char *)> hook;
  {
    QMutexLocker lock(&gHookMutex);
    hook = gStageHook;
  }
  if (hook) hook(name);
}

// Identity of a file on disk: a replaced or rewritten file differs in one of these.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  bool operator==(const Identity &o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

bool identify(const std::string &path, Identity *id) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return false;
  *id = Identity{s.st_dev, s.st_ino, s.st_size, s.st_mtim};
  return true;
}

class Failure {
 public:
  Failure(QMKError *error, const QString &fileName) : error_(error), name_(fileName) {}
  bool operator()(int code, const QString &why) const {
    QMKError::fill(error_, QMKSafeSave::ErrorDomain, code,
                   QStringLiteral("\u201C%1\u201D was not saved: %2").arg(name_, why));
    return false;
  }

 private:
  QMKError *error_;
  QString name_;
};

// write() that honours the test budget and retries short writes.
bool writeAll(int fd, const char *data, size_t length, off_t offset, int *err) {
  while (length > 0) {
    size_t chunk = length;
    const qint64 budget = gWriteBudget.load();
    if (budget >= 0) {
      if (budget == 0) {
        *err = ENOSPC;
        return false;
      }
      chunk = std::min<size_t>(chunk, size_t(budget));
      gWriteBudget.store(budget - qint64(chunk));
    }
    const ssize_t n = ::pwrite(fd, data, chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = n < 0 ? errno : ENOSPC;
      return false;
    }
    data += n;
    offset += n;
    length -= size_t(n);
  }
  return true;
}

// Copies length bytes of src at from to dst at to.
bool copyRange(int src, off_t from, int dst, off_t to, qint64 length, int *err) {
  static thread_local std::vector<char> buffer(1 << 20);
  while (length > 0) {
    const size_t want = size_t(std::min<qint64>(qint64(buffer.size()), length));
    const ssize_t n = ::pread(src, buffer.data(), want, from);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = n < 0 ? errno : EIO;
      return false;
    }
    if (!writeAll(dst, buffer.data(), size_t(n), to, err)) return false;
    from += n;
    to += n;
    length -= n;
  }
  return true;
}

// Writes the edited file into dst, taking original bytes from srcFd. With sync set, the
// disk starts writing each stretch while the next is copied, so the final sync waits for
// little more than the last one.
bool writeWhole(const QMKEditStream &edits, int srcFd, int dst, int *err, bool sync = false) {
  constexpr qint64 kStretch = 8 << 20;
  off_t out = 0, kicked = 0;
  for (const QMKEditStream::Piece &p : edits.pieces()) {
    for (qint64 done = 0; done < p.length;) {
      const qint64 n = std::min(kStretch, p.length - done);
      const bool ok =
          p.sourceOffset < 0
              ? writeAll(dst, p.bytes->data() + p.bytesOffset + done, size_t(n), out, err)
              : copyRange(srcFd, p.sourceOffset + done, dst, out, n, err);
      if (!ok) return false;
      out += n;
      done += n;
      if (sync && out - kicked >= kStretch) {
        ::sync_file_range(dst, kicked, out - kicked, SYNC_FILE_RANGE_WRITE);
        kicked = out;
      }
    }
  }
  if (::ftruncate(dst, out) != 0) {
    *err = errno;
    return false;
  }
  return true;
}

qint64 freeBytes(const QString &folder) {
  struct statvfs vfs {};
  if (::statvfs(FileNames::encode(folder).constData(), &vfs) != 0) return -1;
  return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

// The replaced file's blocks are freed when its last descriptor closes, which takes a
// while for a big file: that is left to a thread of its own.
void releaseReplaced(int fd, off_t size) {
  constexpr off_t kBig = 16 << 20;
  if (fd < 0) return;
  if (size < kBig) {
    ::close(fd);
    return;
  }
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error &) {
    ::close(fd);
  }
}

QString errnoText(int err) {
  return QString::fromLocal8Bit(std::strerror(err));
}

struct Expected {
  QMKTagSummary summary;
  QByteArray payload;
  int fileType = 0;
};

// A run of bytes an in-place save changes.
struct Change {
  off_t at;
  std::string before;
  std::string after;
};

// Adds the runs where the new bytes at offset at differ from the old ones; runs closer than
// a few bytes are joined.
void addChanges(std::vector<Change> *changes, qint64 at, const char *old, size_t n,
                const char *now) {
  constexpr size_t kJoin = 16, kStride = 256;
  for (size_t i = 0; i < n;) {
    // Equal stretches (most of a rewritten tag) are skipped a stride at a time.
    const size_t stride = std::min(kStride, n - i);
    if (std::memcmp(old + i, now + i, stride) == 0) {
      i += stride;
      continue;
    }
    while (old[i] == now[i]) ++i;
    size_t end = i + 1, same = 0;
    for (size_t j = end; j < n && same < kJoin; ++j) {
      if (old[j] == now[j]) {
        ++same;
      } else {
        same = 0;
        end = j + 1;
      }
    }
    changes->push_back(Change{off_t(at + qint64(i)), std::string(old + i, end - i),
                              std::string(now + i, end - i)});
    i = end;
  }
}

// Reads the file back: the tags TagLib meant to write, the same audio length, the same
// audio payload.
bool verifyOnDisk(const std::string &path, const Expected &want, QString *why) {
  TagLib::FileStream stream(path.c_str(), true);
  if (!stream.isOpen()) {
    *why = QStringLiteral("the written file could not be read back");
    return false;
  }
  const QMKTagSummary got = QMKTagSummary::read(&stream, want.fileType);
  if (!got.sameTags(want.summary)) {
    *why = QStringLiteral("the tags did not read back as written");
    return false;
  }
  if (got.lengthMs != want.summary.lengthMs) {
    *why = QStringLiteral("the audio length changed");
    return false;
  }
  QList<QMKAudioPayload::Range> ranges;
  if (QMKAudioPayload::locate(&stream, want.fileType, &ranges) != QMKAudioPayload::Result::Ok ||
      QMKAudioPayload::fingerprint(&stream, ranges) != want.payload) {
    *why = QStringLiteral("the audio data changed");
    return false;
  }
  return true;
}

}  // namespace

void QMKSafeSave::setWriteBudgetForTesting(qint64 bytes) {
  gWriteBudget.store(bytes);
}

void QMKSafeSave::setStageHookForTesting(std::function<void(const char *)> hook) {
  QMutexLocker lock(&gHookMutex);
  gStageHook = std::move(hook);
}

bool QMKSafeSave::save(const QString &path, int fileType, const Writer &writer, QMKError *error) {
  const Failure fail(error, QFileInfo(path).fileName());
  // Opening and checking go through the given path, which follows a symbolic link; only a
  // replacement needs the real path, to replace the link's target.
  const std::string givenPath = FileNames::encode(path).toStdString();
  const auto missing = [&] {
    return fail(FileMissing, QStringLiteral("the file no longer exists."));
  };
  const auto changedMeanwhile = [&] {
    return fail(ChangedMeanwhile,
                QStringLiteral("it was changed by another program while saving."));
  };
  const auto writeFailed = [&](int err) {
    return fail(err == ENOSPC ? NoSpace : WriteFailed, errnoText(err) + QLatin1Char('.'));
  };
  const auto notRegular = [&] {
    return fail(NotRegular,
                QStringLiteral("it is not a regular file (a folder, a pipe or a device)."));
  };
  // Nothing but a regular file is ever opened: a device may act on being opened.
  struct stat kind {};
  if (::stat(givenPath.c_str(), &kind) == 0 && !S_ISREG(kind.st_mode)) return notRegular();
  // Replacing the file through its folder would bypass the file's own write permission.
  if (::access(givenPath.c_str(), W_OK) != 0)
    return errno == ENOENT || errno == ENOTDIR
               ? missing()
               : fail(NotWritable, QStringLiteral("the file is read-only."));

  QMKEditStream edits(path, QMKEditStream::ReadWrite);
  if (!edits.isOpen())
    return errno == EISDIR ? missing()
                           : fail(NotWritable, QStringLiteral("the file cannot be read."));
  // The file the edits read from, whatever the path names by the time they are written.
  const struct stat st = edits.originalStat();
  if (!S_ISREG(st.st_mode)) return notRegular();
  const Identity before{st.st_dev, st.st_ino, st.st_size, st.st_mtim};

  // Refuse files whose tag or container sizes run past their end: TagLib would "repair"
  // them by cutting the audio.
  QList<QMKAudioPayload::Range> payload, essentials;
  QString problem;
  const auto damaged = [&] {
    if (problem.isEmpty()) problem = QStringLiteral("its structure could not be followed");
    return fail(Damaged,
                QStringLiteral("the file is damaged (%1); it was left unchanged.").arg(problem));
  };
  // TagLib's parsers follow some structures by recursion: a file nesting them too deep
  // would exhaust the stack.
  if (!QMKNestingScan::check(&edits, fileType, &problem)) return damaged();
  const auto located = QMKAudioPayload::locate(&edits, fileType, &payload, &problem, &essentials);
  if (located == QMKAudioPayload::Result::Damaged) return damaged();
  if (located != QMKAudioPayload::Result::Ok)
    return fail(Damaged,
                QStringLiteral("its audio data could not be found; it was left unchanged."));

  QMKError writerError;
  edits.seek(0);  // TagLib parses some containers from wherever the stream stands
  const bool written = writer(&edits, &writerError);
  if (edits.readFailed()) return changedMeanwhile();
  if (!written) {
    if (error && !writerError.message.isEmpty()) {
      *error = writerError;
      return false;
    }
    return fail(TagLibFailed, QStringLiteral("the tags could not be written."));
  }
  stage("edited");
  if (edits.unchanged()) return true;
  QMKTagRoom::keepLeadingID3v2Room(&edits);

  // In place when every original byte stays where it was and no new byte lands in audio.
  // A file may also end sooner (a trailing tag dropped), when what is cut is not audio and
  // small enough to keep for putting back.
  constexpr qint64 kMaxCut = 1 << 20;
  const qint64 cut = edits.originalLength() - edits.length();
  bool inPlace = edits.editableInPlace() && cut <= kMaxCut &&
                 !QMKAudioPayload::overlaps(payload, edits.length(), cut);
  {
    qint64 at = 0;
    for (const auto &p : edits.pieces()) {
      if (p.sourceOffset < 0 && QMKAudioPayload::overlaps(payload, at, p.length)) inPlace = false;
      at += p.length;
    }
  }

  // What TagLib meant to write, read back from the edits before anything touches the disk.
  // In place, the disk is checked byte for byte against the edits instead, so only the
  // length is needed.
  Expected want{{}, {}, fileType};
  {
    QList<QMKAudioPayload::Range> after, essentialsAfter;
    bool sound = QMKAudioPayload::locate(&edits, fileType, &after, nullptr, &essentialsAfter) ==
                 QMKAudioPayload::Result::Ok;
    const auto sameRanges = [](const QList<QMKAudioPayload::Range> &a,
                               const QList<QMKAudioPayload::Range> &b) {
      return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
               return x.offset == y.offset && x.length == y.length;
             });
    };
    // Unmoved ranges that no new byte touches hold the same audio without reading it again.
    const bool samePlace = inPlace && sameRanges(after, payload);
    if (!samePlace) want.payload = QMKAudioPayload::fingerprint(edits.pristine().get(), payload);
    // The length comes from the audio and the ranges that describe it: with the audio where
    // it was and those ranges unchanged, it cannot have changed. MPEG and Monkey's Audio
    // files have no such ranges; the other formats must have them found.
    const bool described =
        fileType == QMKAudioFile::MPEG || fileType == QMKAudioFile::APE || !essentials.isEmpty();
    const bool lengthKept =
        samePlace && cut == 0 && described && sameRanges(essentialsAfter, essentials) &&
        (essentials.isEmpty() ||
         QMKAudioPayload::sameBytes(&edits, edits.pristine().get(), essentials));
    if (!lengthKept) {
      want.summary = QMKTagSummary::read(&edits, fileType, !inPlace);
      const int before = QMKTagSummary::read(edits.pristine().get(), fileType, false).lengthMs;
      sound = sound && want.summary.valid && want.summary.lengthMs == before;
    }
    if (!sound || (!samePlace && QMKAudioPayload::fingerprint(&edits, after) != want.payload))
      return fail(
          VerifyFailed,
          QStringLiteral(
              "writing the tags would have damaged the audio; the file was left unchanged."));
  }

  const qint64 newLength = edits.length();
  QString why;

  if (inPlace) {
    // Written through the descriptor the edits were read from, while the path still names
    // that file.
    const int fd = edits.originalFd();
    Identity now;
    if (!identify(givenPath, &now) || !(now == before)) return changedMeanwhile();
    // Only the bytes that differ are written (TagLib rewrites a whole tag for one changed
    // field); the bytes they replace are kept, to put back if anything fails.
    std::vector<Change> changes;
    qint64 at = 0;
    for (const auto &p : edits.pieces()) {
      if (p.sourceOffset < 0) {
        // The file is the one the edits were made on (checked above), so the bytes read for
        // them are the ones on disk.
        const auto old = std::make_unique_for_overwrite<char[]>(size_t(p.length));
        if (!edits.originalBytes(at, old.get(), p.length)) return changedMeanwhile();
        addChanges(&changes, at, old.get(), size_t(p.length), p.bytes->data() + p.bytesOffset);
      }
      at += p.length;
    }
    std::string tail(size_t(cut), '\0');
    if (cut > 0 && ::pread(fd, tail.data(), tail.size(), off_t(newLength)) != ssize_t(cut))
      return changedMeanwhile();
    stage("writing");
    int err = 0;
    bool ok = true;
    for (const Change &c : changes)
      if (ok) ok = writeAll(fd, c.after.data(), c.after.size(), c.at, &err);
    if (ok && cut > 0 && ::ftruncate(fd, off_t(newLength)) != 0) {
      err = errno;
      ok = false;
    }
    // Every other byte is the original's, where it was: the file holds what TagLib wrote
    // when the written bytes read back as written.
    std::string got;
    for (const Change &c : changes) {
      if (!ok) break;
      got.resize(c.after.size());
      ok = ::pread(fd, got.data(), got.size(), c.at) == ssize_t(got.size()) && got == c.after;
      if (!ok) why = QStringLiteral("the tags did not read back as written");
    }
    struct stat cutTo {};
    if (ok && cut > 0 && (::fstat(fd, &cutTo) != 0 || cutTo.st_size != newLength)) {
      ok = false;
      why = QStringLiteral("the file did not end where it should");
    }
    if (!ok) {
      int ignored = 0;
      gWriteBudget.store(-1);
      for (const Change &c : changes)
        writeAll(fd, c.before.data(), c.before.size(), c.at, &ignored);
      if (cut > 0) writeAll(fd, tail.data(), tail.size(), off_t(newLength), &ignored);
    }
    if (!ok && err) return writeFailed(err);
    if (!ok) return fail(VerifyFailed, why + QStringLiteral("; the file was left unchanged."));
    stage("done");
    return true;
  }

  // The audio moves: write the whole new file beside the original (the link's target, for a
  // symbolic link).
  const QString real = FileNames::canonical(path);
  const std::string realPath = FileNames::encode(real).toStdString();
  if (real.isEmpty()) return missing();
  const QString folder = QFileInfo(real).absolutePath();
  const qint64 space = freeBytes(folder);
  if (space >= 0 && space < newLength + (64 << 10))
    return fail(NoSpace, QStringLiteral("there is not enough free space on the disk."));

  QMKSiblingFile sibling(real, st);
  if (sibling.ok()) {
    stage("writing");
    int err = 0;
    bool ok = writeWhole(edits, edits.originalFd(), sibling.fd(), &err, true);
    stage("copied");
    if (ok && ::fsync(sibling.fd()) != 0) {
      err = errno;
      ok = false;
    }
    stage("synced");
    if (ok) ok = verifyOnDisk(sibling.readablePath().toStdString(), want, &why);
    Identity now;
    const bool same = identify(realPath, &now) && now == before;
    stage("renaming");
    if (ok && same && sibling.replaceTarget()) {
      releaseReplaced(edits.takeOriginalFd(), st.st_size);
      stage("done");
      return true;
    }
    if (err) return writeFailed(err);
    if (!same) return changedMeanwhile();
    if (!ok) return fail(VerifyFailed, why + QStringLiteral("; the file was left unchanged."));
    return fail(WriteFailed, errnoText(errno) + QLatin1Char('.'));
  }

  // No file can be made beside the original: rewrite it in place, from a backup that
  // restores it on any failure.
  const int fd = ::open(realPath.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return fail(NotWritable, errnoText(errno) + QLatin1Char('.'));
  if (space >= 0 && space < newLength - qint64(st.st_size) + (64 << 10)) {
    ::close(fd);
    return fail(NoSpace, QStringLiteral("there is not enough free space on the disk."));
  }
  QByteArray backupName =
      QFile::encodeName(QDir::tempPath() + QStringLiteral("/quillmark-backup-XXXXXX"));
  const int backup = ::mkostemp(backupName.data(), O_CLOEXEC);
  int err = 0;
  QMKEditStream identity(real);  // the original as it is: one piece, copied whole
  bool ok =
      backup >= 0 && writeWhole(identity, edits.originalFd(), backup, &err) && ::fsync(backup) == 0;
  if (!ok) {
    if (backup >= 0) {
      ::close(backup);
      ::unlink(backupName.constData());
    }
    ::close(fd);
    return fail(NotWritable,
                QStringLiteral("no backup copy could be made before rewriting it in place."));
  }
  stage("writing");
  ok = writeWhole(edits, backup, fd, &err) && ::fsync(fd) == 0;
  if (ok) ok = verifyOnDisk(realPath, want, &why);
  if (!ok) {
    int ignored = 0;
    gWriteBudget.store(-1);
    writeWhole(identity, backup, fd, &ignored);
    ::fsync(fd);
  }
  ::close(fd);
  ::close(backup);
  ::unlink(backupName.constData());
  if (!ok && err) return writeFailed(err);
  if (!ok) return fail(VerifyFailed, why + QStringLiteral("; the file was left unchanged."));
  stage("done");
  return true;
}
