/*
 * Tests reading and saving AIFF files. The ID3v2 tag is read, and every save writes ID3v2.4 even
 * when the settings ask for version 3. Failed saves set SaveFailed and leave the target's bytes as
 * they were, and clearing all tags leaves no frames. The fixture reloads the shared tag settings
 * before and after each test, because a test changes them. readCopy works on a private copy and
 * leaves its path in path_ for the save that follows.
 */
#include <gtest/gtest.h>
#include <taglib/aifffile.h>
#include <taglib/id3v2tag.h>

#include <QFile>
#include <QTemporaryDir>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAIFFAudioFile.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKMp3TagSettings.h"

using namespace fmttest;

namespace {

// Returns the whole file, or empty when it can't be opened. Used to show that a failed save
// changed no byte.
QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class AiffFileTest : public ::testing::Test {
 protected:
  void SetUp() override { QMKMp3TagSettings::sharedSettings().reload(); }
  void TearDown() override { QMKMp3TagSettings::sharedSettings().reload(); }
  QMKAudioFilePtr readCopy(const QString &fixture) {
    path_ = qmktest::copyFixture(QStringLiteral("aiff/") + fixture, dir_);
    return read(path_);
  }
  QTemporaryDir dir_;
  QString path_;
};

// A file without a tag reports tagType 0 and a null title, not an empty one.
TEST_F(AiffFileTest, ReadsTheID3v2Tag) {
  auto f = readCopy(QStringLiteral("id3.aiff"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->eumFileType(), QMKAudioFile::AIFF);
  EXPECT_EQ(f->tagType(), 2);
  EXPECT_EQ(f->title(), QStringLiteral("AIFF Title"));
  EXPECT_EQ(f->artist(), QStringLiteral("AIFF Artist"));
  EXPECT_EQ(f->track(), QStringLiteral("1/1"));
  EXPECT_EQ(f->comment(), QStringLiteral("AIFF comment"));
  EXPECT_EQ(f->sampleRate(), 8000);
  EXPECT_EQ(f->duration(), 1);

  auto bare = readCopy(QStringLiteral("notag.aiff"));
  EXPECT_EQ(bare->tagType(), 0);
  EXPECT_TRUE(bare->title().isNull());
}

// The version is set to 3 again on each pass, before reading, so it is in force when saveNew runs,
// yet the saved file must hold ID3v2.4. When checkStillDecodes returns a reason, it is printed and
// the audio check is skipped instead of failing.
TEST_F(AiffFileTest, IsWrittenAsID3v24WhateverTheVersionSetting) {
  for (const char *fixture : {"id3.aiff", "notag.aiff"}) {
    SCOPED_TRACE(fixture);
    QMKMp3TagSettings::sharedSettings().setID3VersionNum(3);
    auto f = readCopy(QString::fromLatin1(fixture));
    f->setTitle(QStringLiteral("Saved AIFF"));
    f->setStatus(QMKAudioFile::Modified);
    QMKError error;
    ASSERT_TRUE(f->saveNew(path_, &error)) << error.domain.toStdString();

    // The second argument false skips audio properties, since only the tag is inspected.
    TagLib::RIFF::AIFF::File view(QFile::encodeName(path_).constData(), false);
    ASSERT_TRUE(view.hasID3v2Tag());
    EXPECT_EQ(view.tag()->header()->majorVersion(), 4u);
    EXPECT_EQ(read(path_)->title(), QStringLiteral("Saved AIFF"));
    if (auto skip = checkStillDecodes(
            qmktest::fixture(QStringLiteral("aiff/") + QString::fromLatin1(fixture)), path_))
      std::printf("not checked: %s\n", qPrintable(*skip));
  }
}

// The WAV copy named .aiff cannot take an ID3v2 tag, so the save must fail with that domain and
// code -1000 and change no byte of it.
TEST_F(AiffFileTest, FailuresSetStatus3) {
  auto f = readCopy(QStringLiteral("id3.aiff"));
  f->setTitle(QStringLiteral("Never written"));

  const QString notAiff =
      qmktest::copyFixture(QStringLiteral("wav/notag.wav"), dir_, QStringLiteral("wave.aiff"));
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  EXPECT_FALSE(f->saveNew(notAiff, &error));
  EXPECT_EQ(error.domain, QStringLiteral("can not create id3v2 tag!"));
  EXPECT_EQ(error.code, -1000);
  EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
  EXPECT_EQ(fileBytes(notAiff), fileBytes(qmktest::fixture(QStringLiteral("wav/notag.wav"))));

  // A failure changes the status to SaveFailed, so it is set back to Modified before the next
  // attempt.
  f->setStatus(QMKAudioFile::Modified);
  // Where the platform still allows writes to the read-only file, the rest of the test is skipped.
  ReadOnlyFile lock(path_);
  if (!lock.refusesWrites()) GTEST_SKIP() << "cannot make a file read-only here";
  error = {};
  EXPECT_FALSE(f->saveNew(path_, &error));
  expectRefusedWrite(error);
  EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);

  // A freshly read file that was never marked Modified is not saved, and saveNew returns false.
  auto clean = readCopy(QStringLiteral("notag.aiff"));
  EXPECT_FALSE(clean->saveNew(path_));
}

TEST_F(AiffFileTest, ClearedTagsLeaveNoFrame) {
  auto f = readCopy(QStringLiteral("id3.aiff"));
  f->clearAllTags();
  f->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(f->saveNew(path_));
  TagLib::RIFF::AIFF::File view(QFile::encodeName(path_).constData(), false);
  // A file with no ID3v2 tag and one with an empty tag both count as cleared.
  EXPECT_TRUE(!view.hasID3v2Tag() || view.tag()->frameList().isEmpty());
}

}  // namespace
