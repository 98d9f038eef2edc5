// Saving on a disk that is really full: a small tmpfs, mounted by the test where it may
// (as root), filled up before or while the save writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKSafeSave.h"

namespace {

// A missing or unreadable file reads as an empty array rather than failing here.
QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes into path until the disk refuses another byte.
void fillDisk(const QString &path) {
  // O_APPEND lets a second call on the same filler add to it rather than overwrite it.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  // An ASSERT inside this void helper returns only from fillDisk, not from the calling test.
  ASSERT_GE(fd, 0);
  const std::vector<char> block(64 << 10, 'f');
  // Starting from a 65536-byte block, each size is written until a write comes back short. The
  // size then halves, 32768, 16384 and so on down to 1, and the loop stops when 1/2 gives 0. This
  // uses the last few bytes a full block could not take.
  for (size_t chunk = block.size(); chunk > 0; chunk /= 2)
    while (::write(fd, block.data(), chunk) == ssize_t(chunk)) {
    }
  ::close(fd);
}

// Each test gets its own QTemporaryDir and mounts a tmpfs over it. The test is skipped when it is
// not running as root or when the mount fails.
class FullDisk : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    ASSERT_TRUE(holder_.isValid());
    mountPoint_ = holder_.path();
    // size=1m caps the disk at one mebibyte, so a few fills and one grown tag are enough to
    // exhaust it.
    if (::mount("tmpfs", QFile::encodeName(mountPoint_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=1m,mode=0700") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // Set only after the mount succeeds, so TearDown never unmounts a directory it did not mount.
    mounted_ = true;
  }
  void TearDown() override {
    // The hook is cleared first, so a hook left behind by a failed assertion cannot fire in a
    // later test.
    QMKSafeSave::setStageHookForTesting({});
    // MNT_DETACH lets the unmount go through even while a file on the tmpfs is still open.
    if (mounted_) ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
  }
  // Copies a fixture onto the tmpfs under its own file name with owner read and write only. It
  // returns an empty string if either step fails, which the tests assert against.
  QString onDisk(const char *fixture) const {
    const QString src = qmktest::fixture(QString::fromLatin1(fixture));
    const QString dst = QDir(mountPoint_).filePath(QFileInfo(src).fileName());
    return QFile::copy(src, dst) && QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner)
               ? dst
               : QString();
  }
  QString filler() const { return QDir(mountPoint_).filePath(QStringLiteral("filler")); }
  // Lists hidden files matching ".*qmk-*"; the empty list checked below means no file by that
  // pattern was left on the tmpfs.
  QStringList leftovers() const {
    return QDir(mountPoint_)
        .entryList(QStringList{QStringLiteral(".*qmk-*")}, QDir::Files | QDir::Hidden);
  }

  QTemporaryDir holder_;
  QString mountPoint_;
  bool mounted_ = false;
};

// One file per format, made to grow by lyrics far beyond any tag's room.
const char *const kFixtures[] = {"mp3/id3v24.mp3", "m4a/items.m4a", "flac/xiph.flac",
                                 "ogg/vorbis.ogg", "wav/id3.wav",   "aiff/id3.aiff",
                                 "ape/tagged.ape"};

// 1500 copies of a 39-character line come to 58500 characters.
const QString kLyrics = QStringLiteral("Lyrics that do not fit the tag's room.\n").repeated(1500);

TEST_F(FullDisk, AGrowingSaveIsReportedAndLeavesTheOriginalByteIdentical) {
  for (const char *fixture : kFixtures) {
    SCOPED_TRACE(fixture);
    const QString path = onDisk(fixture);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray before = bytesOf(path);
    // Full before the save starts, and full only once the save has begun writing.
    for (bool duringWrite : {false, true}) {
      SCOPED_TRACE(duringWrite ? "filled while writing" : "full beforehand");
      // Each pass starts with the filler gone. In the "full beforehand" pass, fillDisk refills the
      // disk at once.
      QFile::remove(filler());
      if (duringWrite)
        QMKSafeSave::setStageHookForTesting([this](const char *stage) {
          // The hook receives a stage name, so the disk fills only once the save reports the
          // "writing" stage.
          if (std::string(stage) == "writing") fillDisk(filler());
        });
      else
        fillDisk(filler());
      const QMKAudioFilePtr file = fmttest::read(path);
      file->setLyric(kLyrics);
      file->setStatus(QMKAudioFile::Modified);
      QMKError error;
      EXPECT_FALSE(file->saveNew(path, &error));
      // Cleared straight after the save, so the reads and the next pass cannot trigger another
      // fill.
      QMKSafeSave::setStageHookForTesting({});
      EXPECT_EQ(error.domain, QMKSafeSave::ErrorDomain);
      EXPECT_EQ(error.code, QMKSafeSave::NoSpace) << error.message.toStdString();
      EXPECT_FALSE(error.message.isEmpty());
      EXPECT_EQ(file->status(), QMKAudioFile::SaveFailed);
      EXPECT_EQ(bytesOf(path), before);
      EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
    // The 1 MiB disk is emptied before the next fixture is copied onto it.
    QFile::remove(filler());
    QFile::remove(path);
  }
}

TEST_F(FullDisk, ASaveThatFitsStillSucceedsInPlace) {
  const QString path = onDisk("mp3/id3v24.mp3");
  ASSERT_FALSE(path.isEmpty());
  {
    // This first save, made while there is still free space, writes a tag with a title and a short
    // lyric.
    const QMKAudioFilePtr file = fmttest::read(path);
    file->setTitle(QStringLiteral("Four"));
    file->setLyric(QStringLiteral("Room for later."));
    file->setStatus(QMKAudioFile::Modified);
    ASSERT_TRUE(file->saveNew(path));
  }
  // The disk is full before the second save, so that save has no free bytes at all.
  fillDisk(filler());
  const QMKAudioFilePtr file = fmttest::read(path);
  file->setTitle(QStringLiteral("Fits"));
  file->setStatus(QMKAudioFile::Modified);
  QMKError error;
  // A title of the same length must fit in the room the first save left, so the save succeeds
  // without new space.
  EXPECT_TRUE(file->saveNew(path, &error)) << error.message.toStdString();
  EXPECT_EQ(fmttest::read(path)->title(), QStringLiteral("Fits"));
  EXPECT_TRUE(leftovers().isEmpty());
}

}  // namespace
