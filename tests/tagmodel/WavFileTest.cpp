/*
 * Tests how the WAV file model reads, maps and writes tags, using TagLib to inspect each saved
 * file on its own. A RIFF INFO chunk is read only when there is no ID3v2 tag, and saving always
 * writes ID3v2. The version setting chooses the ID3v2 version and whether the INFO chunk stays.
 * The fixture reloads the shared settings around each test and copies each fixture into a
 * temporary directory. readCopy must run before save, because save writes to the path of the last
 * copy read.
 */
#include <gtest/gtest.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>

#include <QFile>
#include <QTemporaryDir>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKMp3TagSettings.h"
#include "tagmodel/QMKWAVAudioFile.h"

using namespace fmttest;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file never equals real
// fixture bytes.
QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Converts through UTF-8 (to8Bit(true)), so non-Latin text survives the comparison.
QString str(const TagLib::String &s) {
  return QString::fromStdString(s.to8Bit(true));
}

class WavFileTest : public ::testing::Test {
 protected:
  // Tests change the shared ID3 version setting, so reloading before and after keeps one test's
  // setting from leaking into the next.
  void SetUp() override { QMKMp3TagSettings::sharedSettings().reload(); }
  void TearDown() override { QMKMp3TagSettings::sharedSettings().reload(); }
  // Each call makes a fresh copy and moves path_ to it. Earlier copies stay in dir_ until the
  // fixture is destroyed.
  QMKAudioFilePtr readCopy(const QString &fixture) {
    path_ = qmktest::copyFixture(QStringLiteral("wav/") + fixture, dir_);
    return read(path_);
  }
  // A failed save records a fatal failure with the error's domain, code and message. The assertion
  // returns only from this helper, not from the calling test.
  void save(QMKAudioFile &file) {
    file.setStatus(QMKAudioFile::Modified);
    QMKError error;
    ASSERT_TRUE(file.saveNew(path_, &error))
        << error.domain.toStdString() << " " << error.code << " " << error.message.toStdString();
  }
  QTemporaryDir dir_;
  QString path_;
};

// Each field holds its own ID as its text, so the value shows where it landed. For example, IWRI
// lands in dicReadInfo under ENGINEER, while TCOM and ZZZZ, which have null keys, land in
// dicCustomTags under their own IDs.
TEST_F(WavFileTest, InfoChunkIdsMapToFieldsOrCustomTags) {
  TagLib::RIFF::Info::Tag info;
  const std::pair<const char *, const char *> mapped[] = {
      {"INAM", "Title"},       {"IART", "Artist"},    {"IPRD", "Album"},     {"ICMT", "Comment"},
      {"ICRD", "ReleaseTime"}, {"IRTD", "Rating"},    {"YEAR", "Date"},      {"ITRK", "Track"},
      {"IGNR", "Genre"},       {"IMUS", "Composer"},  {"ICOP", "Copyright"}, {"ITCH", "EncodedBy"},
      {"ISRC", "ISRC"},        {"ISRF", "MediaType"}, {"IWRI", "ENGINEER"},  {"IPRO", "PRODUCER"},
      {"TPE2", "AlbumArtist"}, {"TCOM", nullptr},     {"ZZZZ", nullptr},
  };
  for (const auto &[id, key] : mapped) info.setFieldText(id, TagLib::String(id));

  QMKWAVAudioFile f;
  f.dumpRiffInfoTag(&info);
  for (const auto &[id, key] : mapped) {
    if (key)
      EXPECT_EQ(f.dicReadInfo().text(QString::fromLatin1(key)), QString::fromLatin1(id)) << id;
    else
      EXPECT_EQ(f.dicCustomTags().value(QString::fromLatin1(id)), QString::fromLatin1(id)) << id;
  }
  // Null input is passed after the checks, and the test only needs the call to return.
  f.dumpRiffInfoTag(nullptr);
}

// tagType is 2 for an ID3v2 tag and 0 for INFO or no tag at all. In both.wav only the ID3v2 values
// count, so artist and comment, which appear only in INFO, read as null.
TEST_F(WavFileTest, ReadsID3v2OrElseTheInfoChunk) {
  auto info = readCopy(QStringLiteral("info.wav"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->eumFileType(), QMKAudioFile::WAV);
  EXPECT_EQ(info->tagType(), 0);  // INFO adds no bit
  EXPECT_EQ(info->title(), QStringLiteral("WAV Title"));
  EXPECT_EQ(info->artist(), QStringLiteral("WAV Artist"));
  EXPECT_EQ(info->album(), QStringLiteral("WAV Album"));
  EXPECT_EQ(info->releaseTime(), QStringLiteral("2016"));
  EXPECT_EQ(info->genre(), QStringLiteral("Folk"));
  EXPECT_EQ(info->comment(), QStringLiteral("WAV comment"));
  EXPECT_EQ(info->track(), QStringLiteral("9"));
  EXPECT_EQ(info->copyright(), QStringLiteral("2016 Quill"));
  EXPECT_EQ(info->dicCustomTags(),
            (QMKCustomTags{{QStringLiteral("ISFT"), QStringLiteral("Quill fixtures")},
                           {QStringLiteral("QMKX"), QStringLiteral("custom info")}}));
  EXPECT_EQ(info->sampleRate(), 8000);
  EXPECT_EQ(info->duration(), 1);

  auto id3 = readCopy(QStringLiteral("id3.wav"));
  EXPECT_EQ(id3->tagType(), 2);
  EXPECT_EQ(id3->title(), QStringLiteral("WAV ID3 Title"));
  EXPECT_EQ(id3->track(), QStringLiteral("2/5"));
  EXPECT_EQ(id3->dicCustomTags().value(QStringLiteral("WAV CUSTOM")), QStringLiteral("from id3"));

  auto both = readCopy(QStringLiteral("both.wav"));
  EXPECT_EQ(both->tagType(), 2);
  EXPECT_EQ(both->title(), QStringLiteral("ID3 Title"));
  EXPECT_EQ(both->album(), QStringLiteral("ID3 Album"));
  EXPECT_TRUE(both->artist().isNull());  // the INFO chunk is ignored
  EXPECT_TRUE(both->comment().isNull());

  auto bare = readCopy(QStringLiteral("notag.wav"));
  EXPECT_EQ(bare->tagType(), 0);
  EXPECT_TRUE(bare->title().isNull());
}

// After the save the INFO chunk is gone, but its other values, such as artist and the custom QMKX
// tag, are carried into the ID3v2 tag.
TEST_F(WavFileTest, InfoOnlyFileIsSavedAsID3v2) {
  auto f = readCopy(QStringLiteral("info.wav"));
  f->setTitle(QStringLiteral("Saved Title"));
  save(*f);

  TagLib::RIFF::WAV::File view(QFile::encodeName(path_).constData(), false);
  ASSERT_TRUE(view.hasID3v2Tag());
  EXPECT_FALSE(view.hasInfoTag());
  EXPECT_EQ(str(view.ID3v2Tag()->title()), QStringLiteral("Saved Title"));
  auto back = read(path_);
  EXPECT_EQ(back->tagType(), 2);
  EXPECT_EQ(back->title(), QStringLiteral("Saved Title"));
  EXPECT_EQ(back->artist(), QStringLiteral("WAV Artist"));
  EXPECT_EQ(back->dicCustomTags().value(QStringLiteral("QMKX")), QStringLiteral("custom info"));
  // When checkStillDecodes returns a message, the test is skipped instead of failed.
  if (auto skip = checkStillDecodes(qmktest::fixture(QStringLiteral("wav/info.wav")), path_))
    GTEST_SKIP() << skip->toStdString();
}

// Setting 3 writes v2.3, 4 writes v2.4, and 5 writes v2.4 while leaving the INFO chunk in place,
// with its title unchanged. Each case reads a fresh copy of both.wav.
TEST_F(WavFileTest, VersionSettingChoosesID3v2VersionAndWhetherInfoStays) {
  struct Case {
    qint64 setting;
    unsigned written;
    bool infoKept;
  } cases[] = {{3, 3, false}, {4, 4, false}, {5, 4, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting);
    QMKMp3TagSettings::sharedSettings().setID3VersionNum(c.setting);
    auto f = readCopy(QStringLiteral("both.wav"));
    f->setArtist(QStringLiteral("ID3 Artist"));
    save(*f);
    TagLib::RIFF::WAV::File view(QFile::encodeName(path_).constData(), false);
    ASSERT_TRUE(view.hasID3v2Tag());
    EXPECT_EQ(view.ID3v2Tag()->header()->majorVersion(), c.written);
    EXPECT_EQ(str(view.ID3v2Tag()->artist()), QStringLiteral("ID3 Artist"));
    EXPECT_EQ(view.hasInfoTag(), c.infoKept);
    if (c.infoKept) {
      EXPECT_EQ(str(view.InfoTag()->title()), QStringLiteral("INFO Title"));
    }
  }
}

// An AIFF renamed to .wav fails with domain "can not create id3v2 tag!" and code -1000, and its
// bytes stay exactly as in the fixture.
TEST_F(WavFileTest, FailuresSetStatus3) {
  auto f = readCopy(QStringLiteral("id3.wav"));
  f->setTitle(QStringLiteral("Never written"));

  const QString notWav =
      qmktest::copyFixture(QStringLiteral("aiff/notag.aiff"), dir_, QStringLiteral("aiff.wav"));
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  EXPECT_FALSE(f->saveNew(notWav, &error));
  EXPECT_EQ(error.domain, QStringLiteral("can not create id3v2 tag!"));
  EXPECT_EQ(error.code, -1000);
  EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
  EXPECT_EQ(fileBytes(notWav), fileBytes(qmktest::fixture(QStringLiteral("aiff/notag.aiff"))));

  // The first failure left the status at SaveFailed, so it is set back to Modified before the
  // second attempt.
  f->setStatus(QMKAudioFile::Modified);
  ReadOnlyFile lock(path_);
  // Some platforms or users can still write to a read-only file, so the test is skipped there.
  if (!lock.refusesWrites()) GTEST_SKIP() << "cannot make a file read-only here";
  error = {};
  EXPECT_FALSE(f->saveNew(path_, &error));
  expectRefusedWrite(error);
  EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
}

TEST_F(WavFileTest, ClearedTagsLeaveNoFrameAndNoInfoChunk) {
  // Setting 5 would otherwise keep INFO, so this shows that clearing removes the chunk even then.
  QMKMp3TagSettings::sharedSettings().setID3VersionNum(5);  // would otherwise keep INFO
  auto f = readCopy(QStringLiteral("both.wav"));
  f->clearAllTags();
  save(*f);
  TagLib::RIFF::WAV::File view(QFile::encodeName(path_).constData(), false);
  EXPECT_FALSE(view.hasInfoTag());
  EXPECT_TRUE(!view.hasID3v2Tag() || view.ID3v2Tag()->frameList().isEmpty());
}

// After saving, the PNG given first reads as JPEG, the JPEG keeps its exact bytes, and a fresh
// read returns the same first picture.
TEST_F(WavFileTest, SavedPicturesPointAtTheWrittenFrames) {
  auto f = readCopy(QStringLiteral("id3.wav"));
  f->setAlbumImg({image(QStringLiteral("back.png")), image(QStringLiteral("front.jpg"))});
  save(*f);
  const QMKArtworkList after = pictures(*f);
  ASSERT_EQ(after.size(), 2);
  EXPECT_EQ(after[0].format(), QByteArray("jpeg"));
  EXPECT_EQ(after[1].data(), imageBytes(QStringLiteral("front.jpg")));
  const QMKArtworkList back = pictures(*read(path_));
  ASSERT_EQ(back.size(), 2);
  EXPECT_EQ(back[0].data(), after[0].data());
}

}  // namespace
