/*
 * Tests MPEG files read through QMKAudioFileMgr and saved with saveNew. It covers the audio
 * properties and title read from a fixture, and which ID3v1 and APE tags a save keeps depending on
 * edit status and two strip settings. It also covers values the user emptied or cleared, and how
 * each kind of failed write is reported. Each test copies a fixture into a QTemporaryDir, reads
 * it, optionally marks it Modified, and saves over the same path. It then judges the result from
 * the bytes on disk, through inspect or fileBytes, or by reading the file again.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "Mp3TestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKSafeSave.h"
#include "tagmodel/QMKSaveError.h"

using namespace mp3test;

namespace {

TEST(MpegFile, FactoryReadsAudioPropertiesAndTags) {
  // The fixture's audio is about one second of 8 kHz mono, which the property checks below rely
  // on.
  auto file = QMKAudioFileMgr::createAudioFileWithPath(qmktest::fixture("mp3/id3v24.mp3"), true);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->eumFileType(), QMKAudioFile::MPEG);
  EXPECT_EQ(file->duration(), 1);
  EXPECT_EQ(file->sampleRate(), 8000);
  EXPECT_EQ(file->channels(), 1);
  EXPECT_EQ(file->title(), "Rich Title");
}

// Which tags an MP3 keeps, by whether it was edited and by the settings.
TEST(MpegFile, StripRules) {
  // Each row gives the fixture, whether the file is marked Modified, the stripAPE and stripV1
  // settings, whether saveNew is expected to write, and which trailing tags must exist afterwards.
  // Row one shows that stripV1 alone is reason enough to write an unedited id3v1.mp3 and drop its
  // ID3v1. Row two, with nothing set, leaves the file unwritten and its ID3v1 in place. The last
  // row has nothing to strip in notag.mp3, so nothing is written.
  const struct {
    const char *fixture;
    bool edited, stripAPE, stripV1;
    bool written;
    bool id3v1After, apeAfter;
  } cases[] = {
      {"mp3/id3v1.mp3", false, false, true, true, false, false},
      {"mp3/id3v1.mp3", false, false, false, false, true, false},
      {"mp3/id3v1.mp3", true, false, false, true, false, false},
      {"mp3/ape.mp3", true, false, true, true, false, true},
      {"mp3/ape.mp3", true, true, true, true, false, false},
      {"mp3/ape.mp3", false, true, false, true, false, false},
      {"mp3/ape.mp3", false, false, true, false, false, true},
      {"mp3/all-tags.mp3", false, false, true, true, false, true},
      {"mp3/notag.mp3", false, true, true, false, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.fixture << " edited " << c.edited << " stripAPE "
                                    << c.stripAPE << " stripV1 " << c.stripV1);
    // SettingsScope takes stripAPE first and stripV1 second, matching the row's field order.
    SettingsScope settings(c.stripAPE, c.stripV1);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture(c.fixture, dir);
    const QByteArray before = fileBytes(path);
    auto file = readMp3(path);
    if (c.edited) file->setStatus(QMKAudioFile::Modified);
    QMKError error;
    EXPECT_EQ(file->saveNew(path, &error), c.written);
    // A save that writes nothing is not an error: the code stays 0 whether or not the file was
    // written.
    EXPECT_EQ(error.code, 0);
    const OnDisk after = inspect(path);
    EXPECT_EQ(after.hasID3v1, c.id3v1After);
    EXPECT_EQ(after.hasAPE, c.apeAfter);
    // For unwritten rows the whole file must be byte-identical, not only its tag flags.
    if (!c.written) {
      EXPECT_EQ(fileBytes(path), before) << "a file without reason to be written is untouched";
      continue;
    }
    // What was read survives the rewrite (in ID3v2, whatever was dropped).
    auto again = readMp3(path);
    // The title read before saving must be readable again even when the tag it came from was
    // stripped.
    EXPECT_EQ(again->dicReadInfo().text("Title"), file->dicReadInfo().text("Title"));
    EXPECT_EQ(again->tagType(), file->tagType()) << "tagType follows the file after a save";
  }
}

TEST(MpegFile, EmptiedTagLeavesNoID3v2) {
  // stripAPE is off and stripV1 is on.
  SettingsScope settings(false, true);
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/id3v1-partial.mp3", dir);
  auto file = readMp3(path);
  // Setting every value to the empty string leaves no content to write, so the save must remove
  // the ID3v1 tag and write no ID3v2 tag either.
  for (const char *key : {"Title", "Date", "Track"}) file->dicReadInfo().setText(key, "");
  file->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(file->saveNew(path));
  const OnDisk after = inspect(path);
  EXPECT_FALSE(after.hasID3v1);
  EXPECT_FALSE(after.hasID3v2);
}

// With the APE tag kept, what the user emptied must not come back from it.
TEST(MpegFile, KeptAPETagLosesEmptiedValues) {
  // stripAPE is off, so the APE tag is rewritten rather than dropped, and emptied values must be
  // removed from it.
  SettingsScope settings(false, true);
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/ape.mp3", dir);
  auto file = readMp3(path);
  file->setAlbum("");
  file->dicCustomTags()["MY CUSTOM"] = "";
  file->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(file->saveNew(path));
  EXPECT_TRUE(inspect(path).hasAPE);
  auto again = readMp3(path);
  EXPECT_FALSE(again->dicReadInfo().contains("Album"));
  EXPECT_FALSE(again->dicCustomTags().contains("MY CUSTOM"));
  EXPECT_EQ(again->title(), "APE Title");
  // The fixture's two APE artist values are read back joined by a single space.
  EXPECT_EQ(again->artist(), "APE Artist One APE Artist Two");
}

TEST(MpegFile, ClearedTagsLeaveOnlyWhatIsSetAfterwards) {
  SettingsScope settings(false, false);
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/all-tags.mp3", dir);
  auto file = readMp3(path);
  // After clearAllTags only values set afterwards count. The save itself resets tagsCleared, as
  // checked below.
  file->clearAllTags();
  file->setTitle("Only");
  ASSERT_TRUE(file->saveNew(path));
  EXPECT_FALSE(file->tagsCleared());
  const OnDisk after = inspect(path);
  EXPECT_FALSE(after.hasID3v1);
  EXPECT_FALSE(after.hasAPE);
  auto again = readMp3(path);
  // Reading back yields exactly these two keys, in this order, and no custom tags.
  EXPECT_EQ(again->dicReadInfo().keys(), (QStringList{"AlbumImg", "Title"}));
  EXPECT_TRUE(again->dicCustomTags().isEmpty());
}

// A write that does not happen is reported: false, an error, status 3, the file as it was.
TEST(MpegFile, FailedWritesAreReported) {
  SettingsScope settings(false, true);
  // domain defaults to QMKSaveError::Domain. Only the damaged-tag row overrides it with
  // QMKSafeSave::ErrorDomain and the Damaged code.
  const struct {
    const char *name;
    const char *fixture;
    std::function<void(const QString &path)> before;  // runs after reading
    int code;
    QString domain = QMKSaveError::Domain;
  } cases[] = {
      {"file gone", "mp3/id3v24.mp3", [](const QString &p) { QFile::remove(p); },
       QMKSaveError::OpenFailedCode},
      {"no MPEG audio in it", "bad/garbage.mp3", nullptr, QMKSaveError::OpenFailedCode},
      // Other containers taken for MPEG (an unknown extension makes an MPEG object).
      {"a WAV file", "wav/notag.wav", nullptr, QMKSaveError::OpenFailedCode},
      {"an MP4 file", "m4a/items.m4a", nullptr, QMKSaveError::OpenFailedCode},
      {"an Ogg file", "ogg/vorbis.ogg", nullptr, QMKSaveError::OpenFailedCode},
      // The claimed tag size covers the audio: rewriting the tag would cut it away.
      {"tag claims the whole file", "bad/id3-oversize.mp3", nullptr, QMKSafeSave::Damaged,
       QMKSafeSave::ErrorDomain},
      // The pictures live in the file; replaced meanwhile, they cannot be written back.
      {"pictures gone from the file", "mp3/id3v24.mp3",
       [](const QString &p) {
         QFile::remove(p);
         QFile::copy(qmktest::fixture("mp3/notag.mp3"), p);
       },
       QMKSaveError::ArtworkUnreadableCode},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture(c.fixture, dir);
    auto file = readMp3(path);
    // The callback changes the file between reading and saving, which simulates another program
    // acting meanwhile.
    if (c.before) c.before(path);
    // Taken after the callback, so the comparison is against the file the save actually found.
    const QByteArray before = fileBytes(path);
    file->setTitle("Changed");
    file->setStatus(QMKAudioFile::Modified);
    QMKError error;
    EXPECT_FALSE(file->saveNew(path, &error));
    EXPECT_EQ(error.domain, c.domain);
    EXPECT_EQ(error.code, c.code);
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_EQ(file->status(), QMKAudioFile::SaveFailed);
    EXPECT_EQ(fileBytes(path), before);
    // A second attempt without an error pointer must fail the same way.
    EXPECT_FALSE(file->saveNew(path)) << "no error out-parameter is fine too";
  }
}

TEST(MpegFile, ReadOnlyFileIsReported) {
  SettingsScope settings(false, true);
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  const QByteArray before = fileBytes(path);
  auto file = readMp3(path);
  file->setTitle("Changed");
  file->setStatus(QMKAudioFile::Modified);
  QMKError error;
  bool saved = true;
  {
    // The file is read-only only for the duration of this save. The scope ends before the bytes
    // are checked.
    ReadOnlyScope readOnly(path);
    saved = file->saveNew(path, &error);
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(error.domain, QMKSaveError::Domain);
  EXPECT_EQ(error.code, QMKSaveError::WriteFailedCode) << error.message.toStdString();
  EXPECT_EQ(file->status(), QMKAudioFile::SaveFailed);
  EXPECT_EQ(fileBytes(path), before);
}

}  // namespace
