// Saving must leave a file either as it was or complete with its new tags and intact
// audio, whatever goes wrong, and report success only for the second.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tfilestream.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKAudioPayload.h"
#include "tagmodel/QMKSafeSave.h"

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &b) {
  QFile f(path);
  // On failure the assertion returns from this void helper without writing anything.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(b);
}

// Sets the title and, optionally, adds a picture of pictureBytes bytes.
QMKSafeSave::Writer titleWriter(const std::string &title, int pictureBytes = 0) {
  // The writer runs on the stream QMKSafeSave hands it. It returns false when the stream is not
  // valid MPEG, and it ignores the error pointer. ID3v2Tag(true) creates the tag if the file has
  // none. The picture is pictureBytes bytes of 'p', and any picture makes the tag grow.
  return [title, pictureBytes](TagLib::IOStream *stream, QMKError *) {
    TagLib::MPEG::File f(stream, TagLib::ID3v2::FrameFactory::instance(), true);
    if (!f.isValid()) return false;
    TagLib::ID3v2::Tag *tag = f.ID3v2Tag(true);
    tag->setTitle(TagLib::String(title, TagLib::String::UTF8));
    if (pictureBytes > 0) {
      auto *pic = new TagLib::ID3v2::AttachedPictureFrame;
      pic->setMimeType("image/jpeg");
      pic->setPicture(TagLib::ByteVector(unsigned(pictureBytes), 'p'));
      tag->addFrame(pic);
    }
    // Saving with StripOthers removes every tag but ID3v2, which is how a trailing ID3v1 gets
    // dropped.
    return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
  };
}

std::string titleOf(const QString &path) {
  TagLib::MPEG::File f(QFile::encodeName(path).constData());
  // Returns an empty string for an invalid file or one without ID3v2. The text is converted to
  // UTF-8.
  return f.isValid() && f.hasID3v2Tag() ? f.ID3v2Tag()->title().to8Bit(true) : std::string();
}

QByteArray audioPrint(const QString &path) {
  TagLib::FileStream s(QFile::encodeName(path).constData(), true);
  QList<QMKAudioPayload::Range> ranges;
  // An empty fingerprint means the audio could not be located, which is why tests assert it is
  // non-empty before comparing.
  if (QMKAudioPayload::locate(&s, QMKAudioFile::MPEG, &ranges) != QMKAudioPayload::Result::Ok)
    return {};
  // Equal fingerprints before and after a save show the audio ranges were carried over unchanged.
  return QMKAudioPayload::fingerprint(&s, ranges);
}

// An MP3 of about `frames` copies of the fixture's audio, untagged.
QString bigMp3(const QTemporaryDir &dir, const QString &name, int copies) {
  const QByteArray one = bytesOf(qmktest::fixture("mp3/notag.mp3"));
  QByteArray all;
  // The file grows linearly with copies; 400 copies give 400 times the fixture's size.
  for (int i = 0; i < copies; ++i) all += one;
  const QString path = dir.filePath(name);
  writeBytes(path, all);
  return path;
}

ino_t inodeOf(const QString &path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_ino;
}

class SafeSave : public testing::Test {
 protected:
  // Both test hooks are reset after every test, so a budget or stage hook set by one test cannot
  // reach the next.
  void TearDown() override {
    QMKSafeSave::setWriteBudgetForTesting(-1);
    QMKSafeSave::setStageHookForTesting({});
  }
  QStringList leftovers() const {
    // Lists hidden files in the test directory matching .*qmk-*. Every test expects none to remain
    // after a save, whatever its outcome.
    return QDir(dir.path())
        .entryList(QStringList{QStringLiteral(".*qmk-*")}, QDir::Files | QDir::Hidden);
  }
  QTemporaryDir dir;
};

TEST_F(SafeSave, GrowingTagsGoThroughACopyAndFittingTagsStayInPlace) {
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  const QByteArray audio = audioPrint(path);
  ASSERT_FALSE(audio.isEmpty());
  const ino_t first = inodeOf(path);

  QMKError error;
  // A 40000-byte picture cannot fit in the fixture's tag, so the new inode shows the file was
  // replaced by a new one.
  ASSERT_TRUE(QMKSafeSave::save(path, QMKAudioFile::MPEG, titleWriter("Grown", 40000), &error))
      << error.message.toStdString();
  EXPECT_EQ(titleOf(path), "Grown");
  EXPECT_EQ(audioPrint(path), audio);
  EXPECT_NE(inodeOf(path), first) << "a tag that grows must be written to a new file";
  EXPECT_TRUE(leftovers().isEmpty());

  // The grown tag has padding now: a slightly longer title fits in place.
  const ino_t second = inodeOf(path);
  const qint64 size = QFileInfo(path).size();
  // The same inode and size show this save wrote into the existing file.
  ASSERT_TRUE(QMKSafeSave::save(path, QMKAudioFile::MPEG, titleWriter("Fitted"), &error));
  EXPECT_EQ(titleOf(path), "Fitted");
  EXPECT_EQ(inodeOf(path), second);
  EXPECT_EQ(QFileInfo(path).size(), size);
  EXPECT_EQ(audioPrint(path), audio);
}

TEST_F(SafeSave, AShrunkenTagKeepsItsRoomUnlessItGaveUpMuch) {
  const auto dropPictures = [](TagLib::IOStream *stream, QMKError *) {
    TagLib::MPEG::File f(stream, TagLib::ID3v2::FrameFactory::instance(), true);
    if (!f.isValid()) return false;
    f.ID3v2Tag(true)->removeFrames("APIC");
    return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
  };
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  const QByteArray audio = audioPrint(path);
  QMKError error;
  // Both sizes run on the same file in turn. Each first adds a picture, then saves with it
  // removed.
  for (const int picture : {40000, 400000}) {
    SCOPED_TRACE(picture);
    ASSERT_TRUE(QMKSafeSave::save(path, QMKAudioFile::MPEG, titleWriter("P", picture), &error));
    const ino_t before = inodeOf(path);
    const qint64 size = QFileInfo(path).size();
    ASSERT_TRUE(QMKSafeSave::save(path, QMKAudioFile::MPEG, dropPictures, &error))
        << error.message.toStdString();
    TagLib::MPEG::File f(QFile::encodeName(path).constData());
    ASSERT_TRUE(f.isValid() && f.hasID3v2Tag());
    EXPECT_TRUE(f.ID3v2Tag()->frameList("APIC").isEmpty());
    EXPECT_EQ(f.ID3v2Tag()->title().to8Bit(true), "P");
    EXPECT_EQ(audioPrint(path), audio);
    // The test splits its expectation at 64000 bytes, between the two picture sizes tried. The
    // smaller one keeps inode and size, and the larger must shrink the file by more than half the
    // picture's bytes.
    if (picture < 64000) {
      EXPECT_EQ(inodeOf(path), before) << "the tag's old room is kept as padding";
      EXPECT_EQ(QFileInfo(path).size(), size);
    } else {
      EXPECT_LT(QFileInfo(path).size(), size - picture / 2) << "a large room goes back";
    }
  }
}

TEST_F(SafeSave, DroppingATrailingTagCutsTheFileInPlace) {
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  {
    TagLib::MPEG::File f(QFile::encodeName(path).constData());
    f.ID3v1Tag(true)->setTitle("Old");
    // Saving AllTags with StripNone adds a 128-byte ID3v1 tag at the end while keeping the ID3v2
    // tag.
    ASSERT_TRUE(f.save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone));
  }
  const QByteArray audio = audioPrint(path);
  const ino_t before = inodeOf(path);
  const qint64 size = QFileInfo(path).size();
  QMKError error;
  ASSERT_TRUE(QMKSafeSave::save(path, QMKAudioFile::MPEG, titleWriter("New"), &error))
      << error.message.toStdString();
  EXPECT_EQ(inodeOf(path), before);
  // Dropping the trailing ID3v1 shortens the file by exactly its 128 bytes, and the unchanged
  // inode shows it was cut in place.
  EXPECT_EQ(QFileInfo(path).size(), size - 128);
  TagLib::MPEG::File f(QFile::encodeName(path).constData());
  EXPECT_FALSE(f.hasID3v1Tag());
  EXPECT_EQ(titleOf(path), "New");
  EXPECT_EQ(audioPrint(path), audio);
}

// A writer that rewrites the bytes the audio's length is read from, in place, is stopped.
TEST_F(SafeSave, RefusesAnEditOfTheAudioDescriptionInPlace) {
  struct Case {
    const char *fixture;
    int fileType;
    // skip reaches the sample rate field of each well-known header. For FLAC it is the 4-byte
    // marker, the 4-byte block header and 10 bytes into STREAMINFO. For WAV it is the chunk id,
    // the chunk size, and the format and channel fields. For Vorbis it is the marker, the version
    // and the channel count.
    const char *marker;  // the description starts at this marker
    int skip;            // bytes from the marker to the field overwritten
  };
  for (const Case &c : {Case{"flac/xiph.flac", QMKAudioFile::FLAC, "fLaC", 4 + 4 + 10},
                        Case{"wav/info.wav", QMKAudioFile::WAV, "fmt ", 8 + 4},
                        Case{"ogg/vorbis.ogg", QMKAudioFile::Ogg, "\x01vorbis", 7 + 4 + 1}}) {
    SCOPED_TRACE(c.fixture);
    const QString path = qmktest::copyFixture(c.fixture, dir);
    const QByteArray before = bytesOf(path);
    ASSERT_GE(before.indexOf(c.marker), 0);
    const qsizetype at = before.indexOf(c.marker) + c.skip;
    // Overwrites three bytes of the sample rate and reports success, so only verification after
    // writing can catch the change.
    const auto rateWriter = [at](TagLib::IOStream *stream, QMKError *) {
      stream->seek(long(at));
      stream->writeBlock(TagLib::ByteVector("\x00\x01\x00", 3));  // another sample rate
      return true;
    };
    QMKError error;
    EXPECT_FALSE(QMKSafeSave::save(path, c.fileType, rateWriter, &error));
    EXPECT_EQ(error.code, QMKSafeSave::VerifyFailed) << error.message.toStdString();
    // The refused edit must leave no trace in the file.
    EXPECT_EQ(bytesOf(path), before);
  }
}

TEST_F(SafeSave, RefusesADamagedTagAndLeavesTheFileAlone) {
  const QString path = qmktest::copyFixture("bad/id3-oversize.mp3", dir);
  const QByteArray before = bytesOf(path);
  QMKError error;
  EXPECT_FALSE(QMKSafeSave::save(path, QMKAudioFile::MPEG, titleWriter("x"), &error));
  EXPECT_EQ(error.code, QMKSafeSave::Damaged);
  EXPECT_TRUE(error.message.contains("damaged")) << error.message.toStdString();
  EXPECT_EQ(bytesOf(path), before);
}

TEST_F(SafeSave, ReportsAFileThatVanishesOrIsReplacedMeanwhile) {
  QMKError error;
  EXPECT_FALSE(
      QMKSafeSave::save(dir.filePath("none.mp3"), QMKAudioFile::MPEG, titleWriter("x"), &error));
  EXPECT_EQ(error.code, QMKSafeSave::FileMissing);
  // Something that is no file in its place: refused at once, not waited on.
  const QString pipe = dir.filePath("pipe.mp3");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  EXPECT_FALSE(QMKSafeSave::save(pipe, QMKAudioFile::MPEG, titleWriter("x"), &error));
  // The FIFO is refused as NotRegular at once. Opening it for reading would otherwise block.
  EXPECT_EQ(error.code, QMKSafeSave::NotRegular);

  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  const QByteArray other = bytesOf(qmktest::fixture("mp3/notag.mp3"));
  // The hook runs when the save reaches its "edited" stage. At that point it replaces the file
  // with a different one, as another program might.
  QMKSafeSave::setStageHookForTesting([&](const char *stage) {
    if (std::string(stage) == "edited") {
      QFile::remove(path);
      writeBytes(path, other);  // another program puts a different file there
    }
  });
  // The 40000-byte picture makes the tag grow, so the save goes through a copy, the path where the
  // first test saw the inode change.
  EXPECT_FALSE(QMKSafeSave::save(path, QMKAudioFile::MPEG, titleWriter("Lost", 40000), &error));
  EXPECT_EQ(error.code, QMKSafeSave::ChangedMeanwhile);
  // The other program's file must survive, with no temporary copy left behind.
  EXPECT_EQ(bytesOf(path), other);
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SafeSave, AFullDiskLeavesTheOriginalByteIdentical) {
  struct Case {
    const char *name;
    int picture;
  } cases[] = {{"copy", 40000}, {"in place", 0}};
  for (const Case &c : cases) {
    const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
    if (c.picture == 0) {  // make room first so the next save fits
      // A 2000-byte picture leaves the tag enough room that the next save, without a picture, fits
      // in place.
      ASSERT_TRUE(QMKSafeSave::save(path, QMKAudioFile::MPEG, titleWriter("Room", 2000), nullptr));
    }
    const QByteArray before = bytesOf(path);
    // Budgets of 0 and 100 bytes make the write run out of space at once or after 100 bytes.
    for (qint64 budget : {0, 100}) {
      QMKSafeSave::setWriteBudgetForTesting(budget);
      QMKError error;
      EXPECT_FALSE(
          QMKSafeSave::save(path, QMKAudioFile::MPEG, titleWriter("Full disk", c.picture), &error))
          << c.name << " " << budget;
      EXPECT_EQ(error.code, QMKSafeSave::NoSpace) << c.name << " " << error.message.toStdString();
      EXPECT_EQ(bytesOf(path), before) << c.name << " " << budget;
      EXPECT_TRUE(leftovers().isEmpty());
    }
    // Resetting is needed here because the next case's room-making save must run without a budget.
    QMKSafeSave::setWriteBudgetForTesting(-1);
  }
}

TEST_F(SafeSave, KeepsPermissionsAndReplacesTheTargetOfALink) {
  const QString target = qmktest::copyFixture("mp3/id3v24.mp3", dir, "real.mp3");
  ASSERT_TRUE(
      QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  const QString link = dir.filePath("link.mp3");
  ASSERT_TRUE(QFile::link(target, link));

  // A growing tag forces a new file. The link must stay a link, and the real file it points to
  // must be the one replaced.
  ASSERT_TRUE(QMKSafeSave::save(link, QMKAudioFile::MPEG, titleWriter("Linked", 40000), nullptr));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
  EXPECT_EQ(titleOf(target), "Linked");
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SafeSave, AKilledSaveLeavesEachFileWholeOldOrWholeNew) {
  // Big enough that a kill lands while the copy is being written.
  const QString master = bigMp3(dir, "master.mp3", 400);
  const QByteArray original = bytesOf(master);
  const QByteArray audio = audioPrint(master);
  ASSERT_FALSE(audio.isEmpty());
  // The fixed seed gives the same kill delays on every run.
  QRandomGenerator rng(7);
  int oldSeen = 0, newSeen = 0;
  for (int run = 0; run < 12; ++run) {
    const QString path = dir.filePath(QStringLiteral("k%1.mp3").arg(run));
    writeBytes(path, original);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child saves with a 3 MiB picture (3 << 20 bytes), so the tag must grow and the write
      // takes a while.
      QMKSafeSave::save(path, QMKAudioFile::MPEG, titleWriter("After", 3 << 20), nullptr);
      ::_exit(0);
    }
    ::usleep(useconds_t(rng.bounded(1, 120000)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Any state other than the original bytes must be a complete save: the new title and the same
    // audio.
    const QByteArray now = bytesOf(path);
    if (now == original) {
      ++oldSeen;
    } else {
      EXPECT_EQ(titleOf(path), "After") << "run " << run;
      EXPECT_EQ(audioPrint(path), audio) << "run " << run;
      ++newSeen;
    }
  }
  EXPECT_GT(oldSeen + newSeen, 0);
}

}  // namespace
