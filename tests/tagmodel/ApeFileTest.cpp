/*
 * Tests reading and saving APE audio files. The APE tag is read in preference to the ID3v1 tag.
 * Saving writes the APE tag and removes ID3v1, and an unchanged JPEG cover keeps its bytes.
 * Failures leave the file untouched and set SaveFailed. ApeView reopens a saved file with TagLib
 * to check its items directly, apart from the reader under test. readCopy gives each test a
 * private copy whose path stays in path_.
 */
#include <gtest/gtest.h>
#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>

#include <QFile>
#include <QTemporaryDir>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAPEAudioFile.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKSaveError.h"

using namespace fmttest;

namespace {

// Returns empty when the file can't be opened, so two unreadable files would compare equal.
QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The APE tag as TagLib reads it back.
struct ApeView {
  // The second argument true makes TagLib read audio properties too, which the sample-rate check
  // needs.
  explicit ApeView(const QString &path) : file(QFile::encodeName(path).constData(), true) {}
  bool has(const char *key) {
    return file.hasAPETag() && file.APETag()->itemListMap().contains(key);
  }
  // Joins several values with a space, the same way the reader joins the two Artist values. A
  // missing item gives a null QString.
  QString text(const char *key) {
    if (!has(key)) return {};
    return QString::fromStdString(
        file.APETag()->itemListMap()[key].values().toString(" ").to8Bit(true));
  }
  QByteArray binary(const char *key) {
    if (!has(key)) return {};
    return QMKFormatSupport::toBytes(file.APETag()->itemListMap()[key].binaryData());
  }
  TagLib::APE::File file;
};

class ApeFileTest : public ::testing::Test {
 protected:
  QMKAudioFilePtr readCopy(const QString &fixture) {
    path_ = qmktest::copyFixture(QStringLiteral("ape/") + fixture, dir_);
    return read(path_);
  }
  QTemporaryDir dir_;
  QString path_;
};

// The fixture carries both tags and reports tagType 5. Comment is filled from the ID3v1 tag
// because the APE tag has none, and the other fields come from APE.
TEST_F(ApeFileTest, ReadsTheApeTagOverTheID3v1Tag) {
  auto f = readCopy(QStringLiteral("tagged.ape"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->eumFileType(), QMKAudioFile::APE);
  EXPECT_EQ(f->tagType(), 5);
  const std::pair<const char *, const char *> expected[] = {
      {"Title", "Monkey Title"},
      {"Artist", "Monkey One Monkey Two"},
      {"Album", "Monkey Album"},
      {"Track", "1/3"},
      {"Date", "2017"},
      {"Genre", "Blues"},
      {"Comment", "V1 only comment"},
  };
  for (const auto &[key, value] : expected)
    EXPECT_EQ(f->dicReadInfo().text(QString::fromLatin1(key)), QString::fromLatin1(value)) << key;
  EXPECT_EQ(f->dicCustomTags(),
            (QMKCustomTags{{QStringLiteral("APE CUSTOM"), QStringLiteral("monkey custom")}}));
  EXPECT_EQ(f->sampleRate(), 8000);
  EXPECT_EQ(f->channels(), 1);

  const QMKArtworkList covers = pictures(*f);
  ASSERT_EQ(covers.size(), 1);
  EXPECT_EQ(covers[0].format(), QByteArray("jpeg"));
  EXPECT_EQ(covers[0].size(), QSize(16, 16));
  EXPECT_TRUE(covers[0].hasOriginalData());
  EXPECT_EQ(covers[0].data(), imageBytes(QStringLiteral("front.jpg")));

  auto bare = readCopy(QStringLiteral("notag.ape"));
  EXPECT_EQ(bare->tagType(), 0);
  EXPECT_TRUE(bare->title().isNull());
}

// The empty genre and the empty custom value delete those items. After saving only an APE tag is
// left, so the file reads back as tagType 4 instead of 5.
TEST_F(ApeFileTest, SavesTheApeTagAndDropsTheID3v1Tag) {
  auto f = readCopy(QStringLiteral("tagged.ape"));
  f->setTitle(QStringLiteral("Saved Monkey"));
  f->setDate(QStringLiteral("2024"));
  f->setGenre(QStringLiteral(""));
  f->dicCustomTags()[QStringLiteral("APE CUSTOM")] = QStringLiteral("");
  f->dicCustomTags()[QStringLiteral("NEW ONE")] = QStringLiteral("added");
  // Only the first picture is stored, as JPEG.
  f->setAlbumImg({image(QStringLiteral("back.png")), image(QStringLiteral("front.jpg")),
                  image(QStringLiteral("other.jpg"))});
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  ASSERT_TRUE(f->saveNew(path_, &error)) << error.domain.toStdString();

  ApeView view(path_);
  ASSERT_TRUE(view.file.isValid());
  EXPECT_FALSE(view.file.hasID3v1Tag());
  EXPECT_EQ(view.text("TITLE"), QStringLiteral("Saved Monkey"));
  EXPECT_EQ(view.text("YEAR"), QStringLiteral("2024"));
  EXPECT_FALSE(view.has("GENRE"));
  EXPECT_FALSE(view.has("APE CUSTOM"));
  EXPECT_EQ(view.text("NEW ONE"), QStringLiteral("added"));
  // The stored cover is decoded again to check it became a 16x16 JPEG, although the first picture
  // given was back.png.
  const Artwork cover = Artwork::fromData(view.binary("COVER ART (FRONT)"));
  EXPECT_EQ(cover.format(), QByteArray("jpeg"));
  EXPECT_EQ(cover.size(), QSize(16, 16));
  EXPECT_EQ(view.file.audioProperties()->sampleRate(), 8000);

  auto back = read(path_);
  EXPECT_EQ(back->tagType(), 4);
  EXPECT_EQ(back->title(), QStringLiteral("Saved Monkey"));
  EXPECT_EQ(back->date(), QStringLiteral("2024"));
  // The ID3v1-only comment was in the object, so it now lives in the APE tag.
  EXPECT_EQ(back->comment(), QStringLiteral("V1 only comment"));
  EXPECT_EQ(pictures(*back).size(), 1);
}

// Only the title changes, so the cover item must hold the exact fixture bytes and not a re-encoded
// JPEG. The object's cover must still return those bytes after the save.
TEST_F(ApeFileTest, UnchangedJpegCoverKeepsItsBytes) {
  auto f = readCopy(QStringLiteral("tagged.ape"));
  f->setTitle(QStringLiteral("Only the title changes"));
  f->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(f->saveNew(path_));
  ApeView view(path_);
  EXPECT_EQ(view.binary("COVER ART (FRONT)"), imageBytes(QStringLiteral("front.jpg")));
  EXPECT_EQ(pictures(*f).value(0).data(), imageBytes(QStringLiteral("front.jpg")));
}

// The WAV copy named .ape cannot be opened as APE, so the save fails with OpenFailedCode and
// leaves that copy untouched. The read-only attempt runs only where the platform refuses writes.
// Either way, path_ must still match the committed fixture once the lock is gone.
TEST_F(ApeFileTest, FailuresLeaveTheFileAloneAndSetStatus3) {
  auto f = readCopy(QStringLiteral("tagged.ape"));
  f->setTitle(QStringLiteral("Never written"));

  const QString wave =
      qmktest::copyFixture(QStringLiteral("wav/notag.wav"), dir_, QStringLiteral("wave.ape"));
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  EXPECT_FALSE(f->saveNew(wave, &error));
  EXPECT_EQ(error.domain, QMKSaveError::Domain);
  EXPECT_EQ(error.code, QMKSaveError::OpenFailedCode);
  EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
  EXPECT_EQ(fileBytes(wave), fileBytes(qmktest::fixture(QStringLiteral("wav/notag.wav"))));

  f->setStatus(QMKAudioFile::Modified);
  {
    ReadOnlyFile lock(path_);
    if (lock.refusesWrites()) {
      error = {};
      EXPECT_FALSE(f->saveNew(path_, &error));
      expectRefusedWrite(error);
      EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
    }
  }
  EXPECT_EQ(fileBytes(path_), fileBytes(qmktest::fixture(QStringLiteral("ape/tagged.ape"))));

  // A freshly read, unmodified file is not saved, and saveNew returns false.
  auto clean = readCopy(QStringLiteral("tagged.ape"));
  EXPECT_FALSE(clean->saveNew(path_));
}

// The file behind the object is swapped for an untagged copy, so the cover the object read earlier
// is no longer in the file. The save must stop with ArtworkUnreadableCode before writing anything.
TEST_F(ApeFileTest, CoverThatCanNoLongerBeReadStopsTheSave) {
  auto f = readCopy(QStringLiteral("tagged.ape"));
  ASSERT_TRUE(QFile::remove(path_));
  ASSERT_TRUE(QFile::copy(qmktest::fixture(QStringLiteral("ape/notag.ape")), path_));
  // Making the file owner-writable ensures the failure comes from the missing cover and not from a
  // read-only copy.
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  EXPECT_FALSE(f->saveNew(path_, &error));
  EXPECT_EQ(error.code, QMKSaveError::ArtworkUnreadableCode);
  EXPECT_EQ(fileBytes(path_), fileBytes(qmktest::fixture(QStringLiteral("ape/notag.ape"))));
}

// A cleared file may have no APE tag or an empty one, and its ID3v1 tag must still be gone.
TEST_F(ApeFileTest, ClearedTagsLeaveNoItem) {
  auto f = readCopy(QStringLiteral("tagged.ape"));
  f->clearAllTags();
  f->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(f->saveNew(path_));
  ApeView view(path_);
  EXPECT_FALSE(view.file.hasID3v1Tag());
  EXPECT_TRUE(!view.file.hasAPETag() || view.file.APETag()->itemListMap().isEmpty());
}

}  // namespace
