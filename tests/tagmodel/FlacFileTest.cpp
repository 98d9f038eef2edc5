/*
 * Tests reading and saving FLAC files through the model. Reads cover the Xiph comment through the
 * key map, ID3 tags merged into it, and picture blocks whose bytes are fetched on demand. Saves
 * write both a Xiph comment and an ID3v2.4 tag, keep unchanged picture blocks, and drop ID3v1 and
 * trailing APE tags; failures leave the file untouched. The fixture class copies a fixture into a
 * temporary directory for each read. Its save helper marks the file Modified, saves to the same
 * path and runs an external flac check when one is available. Shared tag settings are reloaded
 * before and after each test, so a setting changed by one test does not reach another.
 */
#include <gtest/gtest.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/xiphcomment.h>

#include <QFile>
#include <QTemporaryDir>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKFlacAudioFile.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKMp3TagSettings.h"
#include "tagmodel/QMKSaveError.h"

using namespace fmttest;

namespace {

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FlacFileTest : public ::testing::Test {
 protected:
  void SetUp() override { QMKMp3TagSettings::sharedSettings().reload(); }
  void TearDown() override { QMKMp3TagSettings::sharedSettings().reload(); }

  // Each call replaces path_, so later saves go to the most recently copied fixture.
  QMKAudioFilePtr readCopy(const QString &fixture) {
    path_ = qmktest::copyFixture(QStringLiteral("flac/") + fixture, dir_);
    return read(path_);
  }
  void save(QMKAudioFile &file) {
    file.setStatus(QMKAudioFile::Modified);
    QMKError error;
    ASSERT_TRUE(file.saveNew(path_, &error)) << error.domain.toStdString();
    // checkFlacTest returns a reason when the check could not run. That reason is printed and the
    // test goes on.
    if (auto skip = checkFlacTest(path_)) std::printf("not checked: %s\n", qPrintable(*skip));
  }
  QTemporaryDir dir_;
  QString path_;
};

TEST_F(FlacFileTest, ReadsTheXiphCommentThroughItsMap) {
  auto f = readCopy(QStringLiteral("xiph.flac"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->eumFileType(), QMKAudioFile::FLAC);
  EXPECT_EQ(f->tagType(), 16);
  // The two ARTIST values are joined with a space into one text.
  const std::pair<const char *, const char *> expected[] = {
      {"Title", "FLAC Title"},
      {"Artist", "First Artist Second Artist"},
      {"Album", "FLAC Album"},
      {"AlbumArtist", "FLAC Album Artist"},
      {"Track", "2"},
      {"DiscNumber", "1"},
      {"Date", "2018"},
      {"Genre", "Ambient"},
      {"Composer", "Real Composer"},
      {"Mood", "Calm"},
      {"Comment", "FLAC comment"},
      {"LRC", "FLAC lyric line"},
      {"Catalog", "CAT-FLAC"},
      {"PRODUCER", "FLAC Producer"},
  };
  for (const auto &[key, value] : expected)
    EXPECT_EQ(f->dicReadInfo().text(QString::fromLatin1(key)), QString::fromLatin1(value)) << key;
  // Fields without a model key, PERFORMER among them, land in the custom tags.
  EXPECT_EQ(f->dicCustomTags(),
            (QMKCustomTags{{QStringLiteral("MY FIELD"), QStringLiteral("flac custom")},
                           {QStringLiteral("PERFORMER"), QStringLiteral("Performer Composer")}}));
  EXPECT_EQ(f->sampleRate(), 8000);
  EXPECT_EQ(f->duration(), 1);
}

// ID3v2 values override Xiph ones key by key, and the Xiph comment fills the rest. With ID3v1
// present, the Xiph title stays and the artist, date and track come from the ID3v1 tag.
TEST_F(FlacFileTest, ID3TagsJoinTheXiphComment) {
  auto v2 = readCopy(QStringLiteral("id3v2.flac"));
  EXPECT_EQ(v2->tagType(), 18);
  EXPECT_EQ(v2->title(), QStringLiteral("ID3 Title"));  // ID3v2 wins key by key
  EXPECT_EQ(v2->artist(), QStringLiteral("ID3 Artist"));
  EXPECT_EQ(v2->album(), QStringLiteral("Xiph Album"));
  EXPECT_EQ(v2->dicCustomTags(),
            (QMKCustomTags{{QStringLiteral("ID3 CUSTOM"), QStringLiteral("from id3")}}));

  auto v1 = readCopy(QStringLiteral("id3v1.flac"));
  EXPECT_EQ(v1->tagType(), 17);
  EXPECT_EQ(v1->title(), QStringLiteral("Xiph Title"));
  EXPECT_EQ(v1->artist(), QStringLiteral("V1 Artist"));
  EXPECT_EQ(v1->date(), QStringLiteral("2001"));
  EXPECT_EQ(v1->track(), QStringLiteral("3"));
}

// Blocks whose data does not decode as an image are skipped. Bytes are fetched from the file on
// demand: the third picture was fetched before removal, but the second was not, so after removal
// its data is empty.
TEST_F(FlacFileTest, ReadsEveryDecodablePictureBlockWithoutKeepingItsBytes) {
  auto f = readCopy(QStringLiteral("pictures.flac"));
  const QMKArtworkList images = pictures(*f);
  ASSERT_EQ(images.size(), 3);  // the fourth block is not an image
  EXPECT_EQ(images[0].format(), QByteArray("jpeg"));
  EXPECT_EQ(images[1].format(), QByteArray("png"));
  EXPECT_EQ(images[2].format(), QByteArray("jpeg"));
  EXPECT_EQ(images[2].size(), QSize(8, 8));
  EXPECT_EQ(images[2].data(), imageBytes(QStringLiteral("other.jpg")));
  ASSERT_TRUE(QFile::remove(path_));
  EXPECT_TRUE(images[1].data().isEmpty());  // fetched on demand, and the file is gone
}

// After the save, both the Xiph comment and a version 4 ID3v2 tag carry the edited title. The
// removed Mood key is gone, and ARTIST is written back as two values. metaflacTags gives nothing
// when its tool is missing, so that block may not run.
TEST_F(FlacFileTest, SavesBothTagsWithTheEditedValues) {
  auto f = readCopy(QStringLiteral("xiph.flac"));
  f->setTitle(QStringLiteral("Edited Title ø"));
  f->setComposer(QStringLiteral("New Composer"));
  f->dicReadInfo().remove(QStringLiteral("Mood"));
  f->dicCustomTags()[QStringLiteral("MY FIELD")] = QStringLiteral("edited custom");
  save(*f);

  if (auto tags = metaflacTags(path_)) {
    EXPECT_EQ(tags->value(QStringLiteral("TITLE")), QStringList{QStringLiteral("Edited Title ø")});
    EXPECT_EQ(tags->value(QStringLiteral("COMPOSER")), QStringList{QStringLiteral("New Composer")});
    EXPECT_EQ(tags->value(QStringLiteral("PERFORMER")),
              QStringList{QStringLiteral("Performer Composer")});
    EXPECT_EQ(tags->value(QStringLiteral("ARTIST")),
              (QStringList{QStringLiteral("First Artist"), QStringLiteral("Second Artist")}));
    EXPECT_EQ(tags->value(QStringLiteral("MY FIELD")),
              QStringList{QStringLiteral("edited custom")});
    EXPECT_FALSE(tags->contains(QStringLiteral("MOOD")));
  }

  TagLib::FLAC::File view(QFile::encodeName(path_).constData(), false);
  ASSERT_TRUE(view.hasID3v2Tag());
  EXPECT_EQ(QString::fromStdString(view.ID3v2Tag()->title().to8Bit(true)),
            QStringLiteral("Edited Title ø"));
  EXPECT_EQ(view.ID3v2Tag()->header()->majorVersion(), 4u);
  EXPECT_EQ(QString::fromStdString(view.xiphComment()->title().to8Bit(true)),
            QStringLiteral("Edited Title ø"));

  // Read again, the custom field now comes from the ID3v2 tag's TXXX frame.
  auto back = read(path_);
  // Both bits of 18 must be set, whatever other bits the read adds.
  EXPECT_EQ(back->tagType() & 18, 18);
  EXPECT_EQ(back->title(), QStringLiteral("Edited Title ø"));
  EXPECT_EQ(back->composer(), QStringLiteral("New Composer"));
  EXPECT_TRUE(back->mood().isNull());
  EXPECT_EQ(back->dicCustomTags().value(QStringLiteral("MY FIELD")),
            QStringLiteral("edited custom"));
}

// Editing only the title leaves all four picture blocks structurally unchanged, and the in-memory
// picture list still resolves.
TEST_F(FlacFileTest, UnchangedPicturesKeepTheirBlocks) {
  auto f = readCopy(QStringLiteral("pictures.flac"));
  const QStringList before = [&] {
    TagLib::FLAC::File view(QFile::encodeName(path_).constData(), false);
    return pictureStructures(view.pictureList());
  }();
  ASSERT_EQ(before.size(), 4);
  f->setTitle(QStringLiteral("Edited"));
  save(*f);
  TagLib::FLAC::File view(QFile::encodeName(path_).constData(), false);
  EXPECT_EQ(pictureStructures(view.pictureList()), before);
  EXPECT_EQ(pictures(*f)[1].format(), QByteArray("png"));
}

// An empty list and an absent AlbumImg key both drop every image block. Only the block that is not
// an image stays, so a reread finds no pictures.
TEST_F(FlacFileTest, EmptyOrAbsentPictureListLeavesOnlyWhatNoReaderShows) {
  for (bool absent : {false, true}) {
    SCOPED_TRACE(absent ? "absent" : "empty");
    auto f = readCopy(QStringLiteral("pictures.flac"));
    if (absent)
      f->dicReadInfo().remove(QMKField::AlbumImg);
    else
      f->setAlbumImg({});
    save(*f);
    TagLib::FLAC::File view(QFile::encodeName(path_).constData(), false);
    ASSERT_EQ(view.pictureList().size(), 1u);  // the block that holds no image
    EXPECT_EQ(view.pictureList().front()->data(), TagLib::ByteVector("not an image at all"));
    EXPECT_TRUE(pictures(*read(path_)).isEmpty());
  }
}

// The ID3v1 tag is dropped whichever way the strip setting is set, and its values live on in the
// saved tags.
TEST_F(FlacFileTest, SavingDropsTheID3v1Tag) {
  for (bool strip : {false, true}) {
    SCOPED_TRACE(strip);
    QMKMp3TagSettings::sharedSettings().setStripID3V1InFlacFile(strip);
    auto f = readCopy(QStringLiteral("id3v1.flac"));
    f->setTitle(QStringLiteral("Saved"));
    save(*f);
    TagLib::FLAC::File view(QFile::encodeName(path_).constData(), false);
    EXPECT_FALSE(view.hasID3v1Tag());
    auto back = read(path_);
    EXPECT_EQ(back->title(), QStringLiteral("Saved"));
    EXPECT_EQ(back->artist(), QStringLiteral("V1 Artist"));  // carried over into both tags
  }
}

// An APE tag appended after the audio is removed on save, checked by searching the raw bytes for
// the APE tag preamble.
TEST_F(FlacFileTest, SavingDropsAnAPETagAtTheEnd) {
  auto f = readCopy(QStringLiteral("xiph.flac"));
  {
    TagLib::APE::Tag ape;
    ape.setTitle("Stale APE title");
    const TagLib::ByteVector tag = ape.render();
    QFile out(path_);
    ASSERT_TRUE(out.open(QIODevice::Append));
    out.write(tag.data(), tag.size());
  }
  f->setTitle(QStringLiteral("Saved"));
  save(*f);
  EXPECT_FALSE(fileBytes(path_).contains("APETAGEX"));
  EXPECT_EQ(read(path_)->title(), QStringLiteral("Saved"));
}

// Saves a large lyric and two pictures into a file without tags, then validates the stream with
// external tools. Each check is skipped when its tool cannot run.
TEST_F(FlacFileTest, SavedFileIsStillValidFlac) {
  auto f = readCopy(QStringLiteral("notag.flac"));
  f->setTitle(QStringLiteral("From nothing"));
  f->setLyric(QString(20000, QLatin1Char('l')));
  f->setAlbumImg({image(QStringLiteral("back.png")), image(QStringLiteral("front.jpg"))});
  f->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(f->saveNew(path_));
  if (auto skip = checkFlacTest(path_)) GTEST_SKIP() << skip->toStdString();
  if (auto skip = checkStillDecodes(qmktest::fixture(QStringLiteral("flac/notag.flac")), path_))
    GTEST_SKIP() << skip->toStdString();
}

// Saving to another path takes the picture bytes from the file the object was read from. That file
// stays byte for byte equal to the fixture.
TEST_F(FlacFileTest, SavingToACopyTakesPicturesFromTheOriginal) {
  auto f = readCopy(QStringLiteral("pictures.flac"));
  const QString copy = dir_.filePath(QStringLiteral("copy.flac"));
  ASSERT_TRUE(QFile::copy(path_, copy));
  f->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(f->saveNew(copy));
  TagLib::FLAC::File view(QFile::encodeName(copy).constData(), false);
  EXPECT_EQ(view.pictureList().size(), 4u);
  EXPECT_EQ(fileBytes(path_), fileBytes(qmktest::fixture(QStringLiteral("flac/pictures.flac"))));
  EXPECT_EQ(pictures(*f)[1].format(), QByteArray("png"));  // still the original's picture
}

// Each failure leaves the target's bytes untouched and sets status SaveFailed.
TEST_F(FlacFileTest, FailuresLeaveTheFileAloneAndSetStatus3) {
  auto f = readCopy(QStringLiteral("xiph.flac"));
  f->setTitle(QStringLiteral("Never written"));

  // Not a FLAC stream: nothing may be written into it.
  const QString wave =
      qmktest::copyFixture(QStringLiteral("wav/notag.wav"), dir_, QStringLiteral("wave.flac"));
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  // A WAV stream named .flac fails to open as FLAC, giving OpenFailedCode.
  EXPECT_FALSE(f->saveNew(wave, &error));
  EXPECT_EQ(error.domain, QMKSaveError::Domain);
  EXPECT_EQ(error.code, QMKSaveError::OpenFailedCode);
  EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
  EXPECT_EQ(fileBytes(wave), fileBytes(qmktest::fixture(QStringLiteral("wav/notag.wav"))));

  // A file that refuses writes.
  f->setStatus(QMKAudioFile::Modified);
  {
    ReadOnlyFile lock(path_);
    // The read-only case runs only where the platform actually refuses writes to the locked file.
    if (lock.refusesWrites()) {
      error = {};
      EXPECT_FALSE(f->saveNew(path_, &error));
      expectRefusedWrite(error);
      EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
    }
  }
  EXPECT_EQ(fileBytes(path_), fileBytes(qmktest::fixture(QStringLiteral("flac/xiph.flac"))));

  // Unmodified: no write.
  auto clean = readCopy(QStringLiteral("xiph.flac"));
  // A freshly read file has status 0, so saveNew returns false without writing.
  EXPECT_FALSE(clean->saveNew(path_));
}

// The file is replaced by one without pictures. The pictures read earlier can no longer be found,
// so the save stops with ArtworkUnreadableCode and writes nothing.
TEST_F(FlacFileTest, PictureThatCanNoLongerBeReadStopsTheSave) {
  auto f = readCopy(QStringLiteral("pictures.flac"));
  ASSERT_TRUE(QFile::remove(path_));
  ASSERT_TRUE(QFile::copy(qmktest::fixture(QStringLiteral("flac/notag.flac")), path_));
  // Makes the copied file writable by its owner, so the failure comes from the pictures and not
  // from permissions.
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  EXPECT_FALSE(f->saveNew(path_, &error));
  EXPECT_EQ(error.code, QMKSaveError::ArtworkUnreadableCode);
  EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
  EXPECT_EQ(fileBytes(path_), fileBytes(qmktest::fixture(QStringLiteral("flac/notag.flac"))));
}

// After clearAllTags, a save leaves no Xiph field, no ID3v2 frame and no picture block, though an
// empty tag may remain.
TEST_F(FlacFileTest, ClearedTagsLeaveNoFieldFrameOrPicture) {
  for (const char *fixture : {"xiph.flac", "id3v2.flac", "pictures.flac"}) {
    SCOPED_TRACE(fixture);
    auto f = readCopy(QString::fromLatin1(fixture));
    f->clearAllTags();
    save(*f);
    TagLib::FLAC::File view(QFile::encodeName(path_).constData(), false);
    EXPECT_TRUE(!view.hasXiphComment() || view.xiphComment()->fieldListMap().isEmpty());
    EXPECT_TRUE(!view.hasID3v2Tag() || view.ID3v2Tag()->frameList().isEmpty());
    EXPECT_TRUE(view.pictureList().isEmpty());
  }
}

}  // namespace
