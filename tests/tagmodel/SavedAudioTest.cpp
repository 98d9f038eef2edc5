// A save changes tags and nothing else: the decoded audio of every format is the same
// after a save that fits the tag's room and after one that moves the audio; and saving the
// same edits again leaves the file's bytes as they are.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "FormatTestSupport.h"
#include "support/DecodedAudio.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFile.h"

namespace {

struct Format {
  const char *fixture;
  bool decodes;  // APE fixtures carry no audio frames
};

const Format kFormats[] = {
    {"mp3/id3v24.mp3", true},  {"m4a/items.m4a", true}, {"flac/xiph.flac", true},
    {"ogg/vorbis.ogg", true},  {"ogg/flac.oga", true},  {"ogg/speex.ogg", true},
    {"wav/id3.wav", true},     {"aiff/id3.aiff", true}, {"ape/tagged.ape", false},
    {"ogg/tagged.opus", true},
};

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ino_t inodeOf(const QString &path) {
  struct stat st {};
  ::stat(QFile::encodeName(path).constData(), &st);
  return st.st_ino;
}

// Reads path, applies the edits and saves; false with a test failure when the save fails.
bool saveWith(const QString &path, const std::function<void(QMKAudioFile &)> &edit) {
  const QMKAudioFilePtr file = fmttest::read(path);
  if (!file) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return false;
  }
  edit(*file);
  file->setStatus(QMKAudioFile::Modified);
  QMKError error;
  const bool saved = file->saveNew(path, &error);
  EXPECT_TRUE(saved) << path.toStdString() << ": " << error.message.toStdString();
  return saved;
}

TEST(SavedAudio, EveryFormatDecodesToTheSamePcmAfterSavesThatGrowAndThatFit) {
  const Artwork cover = Artwork::fromData(qmktest::noisyJpeg(400, 11, 60));
  ASSERT_FALSE(cover.isNull());
  const QString lyrics =
      QStringLiteral("A long lyric line that makes the tag grow.\n").repeated(2000);
  int decoded = 0;
  for (const Format &format : kFormats) {
    if (!format.decodes) continue;
    SCOPED_TRACE(format.fixture);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture(QString::fromLatin1(format.fixture), dir);
    QString whyNot;
    const std::optional<QByteArray> before = qmktest::decodedAudio(path, &whyNot);
    if (!before) {
      std::printf("[   NOTE   ] %s: %s\n", format.fixture, qPrintable(whyNot));
      continue;
    }
    ++decoded;

    // Grows: a big picture and long lyrics.
    const qint64 size = QFileInfo(path).size();
    ASSERT_TRUE(saveWith(path, [&](QMKAudioFile &f) {
      f.setTitle(QStringLiteral("Grown title"));
      f.setLyric(lyrics);
      f.setAlbumImg({cover});
    }));
    EXPECT_GT(QFileInfo(path).size(), size + 60000);
    EXPECT_EQ(qmktest::pcmDifference(qmktest::decodedAudio(path), *before), "")
        << "after a save that moves the audio";

    // Fits: the same length of title in the room the first save left.
    const ino_t inode = inodeOf(path);
    const qint64 grown = QFileInfo(path).size();
    ASSERT_TRUE(saveWith(path, [](QMKAudioFile &f) { f.setTitle(QStringLiteral("Fewer words")); }));
    EXPECT_EQ(fmttest::read(path)->title(), QStringLiteral("Fewer words"));
    EXPECT_EQ(QFileInfo(path).size(), grown);
    EXPECT_EQ(inodeOf(path), inode) << "a save that fits is written in place";
    EXPECT_EQ(qmktest::pcmDifference(qmktest::decodedAudio(path), *before), "")
        << "after a save in place";
  }
  if (decoded == 0) GTEST_SKIP() << "GStreamer decodes none of the fixtures here";
}

TEST(SavedAudio, SavingTheSameEditsAgainLeavesTheBytesAsTheyAre) {
  const Artwork cover = fmttest::image(QStringLiteral("front.jpg"));
  ASSERT_FALSE(cover.isNull());
  QString customKey;  // a name the format's tag can hold (MP4: a freeform item)
  const auto edits = [&](QMKAudioFile &f) {
    f.setTitle(QStringLiteral("Stable Title"));
    f.setArtist(QStringLiteral("Stable Artist"));
    f.setAlbum(QStringLiteral("Stable Album"));
    f.setTrack(QStringLiteral("3/9"));
    f.setComment(QStringLiteral("Saved more than once"));
    f.setLyric(QStringLiteral("la la la"));
    f.dicCustomTags().insert(customKey, QStringLiteral("custom"));
    f.setAlbumImg({cover});
  };
  for (const Format &format : kFormats) {
    SCOPED_TRACE(format.fixture);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture(QString::fromLatin1(format.fixture), dir);
    customKey = path.endsWith(u".m4a") ? QStringLiteral("----:com.apple.iTunes:STABLE CUSTOM")
                                       : QStringLiteral("STABLE CUSTOM");
    ASSERT_TRUE(saveWith(path, edits));
    ASSERT_TRUE(saveWith(path, edits));
    const QByteArray second = bytesOf(path);
    ASSERT_TRUE(saveWith(path, edits));
    EXPECT_EQ(bytesOf(path), second) << "the third save changed the file";

    // The object that saved, saved once more, writes the same bytes too.
    const QMKAudioFilePtr file = fmttest::read(path);
    edits(*file);
    for (int i = 0; i < 2; ++i) {
      file->setStatus(QMKAudioFile::Modified);
      QMKError error;
      ASSERT_TRUE(file->saveNew(path, &error)) << error.message.toStdString();
      EXPECT_EQ(bytesOf(path), second) << "save " << i + 4 << " through one object";
    }
  }
}

}  // namespace
