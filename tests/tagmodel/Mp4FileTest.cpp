/*
 * Tests QMKM4AAudioFile reading and writing M4A files, and the QMKFormatSupport rules that turn
 * text into booleans and integers. readCopy copies a fixture into the temporary directory and
 * remembers its path in path_. save marks the object modified and writes back to path_, and
 * Mp4View then opens that path with TagLib alone to show what was really written. Other tests
 * cover covers whose bytes are read on demand, and the error codes and SaveFailed status when a
 * save cannot happen.
 */
#include <gtest/gtest.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>

#include <QFile>
#include <QTemporaryDir>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKM4AAudioFile.h"
#include "tagmodel/QMKSaveError.h"

using namespace fmttest;

namespace {

// What TagLib itself sees in the file after a save.
struct Mp4View {
  // The false argument skips reading audio properties. The tag is null for an invalid file, in
  // which case has, item and text give false or empty. tag is initialised from file, which works
  // only because file is declared first.
  explicit Mp4View(const QString &path)
      : file(QFile::encodeName(path).constData(), false),
        tag(file.isValid() ? file.tag() : nullptr) {}
  bool has(const char *name) const {
    return tag && tag->contains(TagLib::String(name, TagLib::String::Latin1));
  }
  TagLib::MP4::Item item(const char *name) const {
    return tag ? tag->item(TagLib::String(name, TagLib::String::Latin1)) : TagLib::MP4::Item();
  }
  QString text(const char *name) const {
    // Joins all of the item's strings with a space and returns them as UTF-8.
    return QString::fromStdString(item(name).toStringList().toString(" ").to8Bit(true));
  }
  TagLib::MP4::File file;
  TagLib::MP4::Tag *tag;
};

class Mp4FileTest : public ::testing::Test {
 protected:
  // A private, read copy of a fixture.
  QMKAudioFilePtr readCopy(const QString &fixture) {
    path_ = qmktest::copyFixture(QStringLiteral("m4a/") + fixture, dir_);
    return read(path_);
  }
  // Edits through set(), saves in place, expects success.
  void save(QMKAudioFile &file) {
    file.setStatus(QMKAudioFile::Modified);
    QMKError error;
    ASSERT_TRUE(file.saveNew(path_, &error)) << error.domain.toStdString();
  }
  QTemporaryDir dir_;
  QString path_;
};

TEST_F(Mp4FileTest, ReadsEveryItemKindThroughTheMap) {
  auto f = readCopy(QStringLiteral("items.m4a"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->eumFileType(), QMKAudioFile::MP4);
  EXPECT_EQ(f->tagType(), 8);
  const std::pair<const char *, const char *> expected[] = {
      {"Title", "M4A Title"},
      {"Artist", "M4A Artist"},
      {"Album", "M4A Album"},
      {"AlbumArtist", "M4A Album Artist"},
      {"Date", "2020"},
      {"Genre", "Electronic"},
      {"Composer", "M4A Composer"},
      {"Comment", "M4A comment"},
      {"LRC", "M4A lyric line"},
      {"Grouping", "M4A Grouping"},
      {"Copyright", "2020 Quill"},
      {"SortArtist", "Artist, M4A"},
      {"Catalog", "CAT-M4A"},
      {"Track", "5/12"},
      {"DiscNumber", "1/2"},
      {"PartOfCompilation", "1"},
      {"Podcast", "1"},
      {"BPM", "128"},
      {"Rating", "4"},
  };
  for (const auto &[key, value] : expected)
    EXPECT_EQ(f->dicReadInfo().text(QString::fromLatin1(key)), QString::fromUtf8(value)) << key;
  // ©too has no field of its own, so it appears as a custom tag under its atom name.
  EXPECT_EQ(f->dicCustomTags(),
            (QMKCustomTags{{QStringLiteral("©too"), QStringLiteral("Quill fixtures")}}));
  EXPECT_EQ(f->duration(), 1);
  EXPECT_EQ(f->sampleRate(), 8000);
  EXPECT_EQ(f->channels(), 1);
}

TEST_F(Mp4FileTest, ReadsFreeformItemsAsFieldsOrAsCustomTagsUnderTheirFullNames) {
  auto f = readCopy(QStringLiteral("freeform.m4a"));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->track(), QStringLiteral("5/0"));  // a number without total
  EXPECT_EQ(f->genre(), QStringLiteral("Rock"));
  EXPECT_EQ(f->ISRC(), QStringLiteral("USQM12000001"));
  EXPECT_EQ(f->initialKey(), QStringLiteral("F#m"));
  EXPECT_EQ(f->mediaType(), QStringLiteral("Digital Media"));
  EXPECT_EQ(f->arranger(), QStringLiteral("M4A Arranger"));
  EXPECT_EQ(f->dj_mixer(), QStringLiteral("M4A DJ"));
  EXPECT_EQ(f->mixer(), QStringLiteral("M4A Mixer"));
  // Freeform items with no field are keyed by their full "----:mean:name", so the same name can be
  // written back.
  EXPECT_EQ(f->dicCustomTags(),
            (QMKCustomTags{
                {QStringLiteral("----:com.apple.iTunes:MY CUSTOM"), QStringLiteral("custom value")},
                {QStringLiteral("----:org.example:OTHER"), QStringLiteral("other mean")}}));
}

TEST_F(Mp4FileTest, FileWithoutItemListReportsItAndKeepsAudioProperties) {
  path_ = qmktest::copyFixture(QStringLiteral("m4a/notag.m4a"), dir_);
  QMKM4AAudioFile f;
  f.setFilePath(path_);
  QMKError error;
  f.dumpMediaAttribInfo(&error);
  // With no ilst, the read reports this domain and code -1000 and leaves tagType 0 and title null.
  // Duration, sample rate and channels are still read.
  EXPECT_EQ(error.domain, QStringLiteral("can not dump m4a tag info tag!"));
  EXPECT_EQ(error.code, -1000);
  EXPECT_EQ(f.tagType(), 0);
  EXPECT_TRUE(f.title().isNull());
  EXPECT_EQ(f.duration(), 1);
  EXPECT_EQ(f.sampleRate(), 8000);
  EXPECT_EQ(f.channels(), 1);
  // Without an error pointer, the same failed read must just return.
  f.dumpMediaAttribInfo();  // no out-parameter: silent
}

TEST_F(Mp4FileTest, ReadsCoversWithoutKeepingTheirBytes) {
  auto f = readCopy(QStringLiteral("covers.m4a"));
  ASSERT_TRUE(f);
  const QMKArtworkList covers = pictures(*f);
  ASSERT_EQ(covers.size(), 2);
  EXPECT_EQ(covers[0].format(), QByteArray("jpeg"));
  EXPECT_EQ(covers[1].format(), QByteArray("png"));
  EXPECT_EQ(covers[0].size(), QSize(16, 16));
  // The cover list is in file order (jpeg, png), while strMineType follows the last cover decoded.
  EXPECT_EQ(f->strMineType(), QStringLiteral("image/png"));  // the last decoded cover

  // The bytes come from the file on demand: the second one is fetched after the file is
  // gone and so is not there; the first, fetched while it was there, is the original.
  EXPECT_EQ(covers[0].data(), imageBytes(QStringLiteral("front.jpg")));
  ASSERT_TRUE(QFile::remove(path_));
  // The second cover's bytes were never fetched before the file was removed, so they come back
  // empty.
  EXPECT_TRUE(covers[1].data().isEmpty());
}

TEST_F(Mp4FileTest, NumberPairsAreWrittenFromTheirText) {
  struct Case {
    const char *text;
    bool present;
    int number, total;
  } cases[] = {
      {"7", true, 7, 0},        {"7/9", true, 7, 9},
      {" 8 / 10", true, 8, 10}, {"1/2/3", true, 5, 12},  // three parts: the item stays as it was
      {"", false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto f = readCopy(QStringLiteral("items.m4a"));
    f->setTrack(QString::fromLatin1(c.text));
    save(*f);
    const Mp4View view(path_);
    ASSERT_EQ(view.has("trkn"), c.present);
    if (!c.present) continue;
    const TagLib::MP4::Item::IntPair pair = view.item("trkn").toIntPair();
    EXPECT_EQ(pair.first, c.number);
    EXPECT_EQ(pair.second, c.total);
    EXPECT_EQ(read(path_)->track(), QStringLiteral("%1/%2").arg(c.number).arg(c.total));
  }
}

TEST(Mp4TruthRule, ReadsTextAsBoolean) {
  // Leading spaces and a sign may come before digits (" 9", "  +007"), while a leading letter or a
  // doubled sign ("x1", "--1") gives false.
  const std::pair<const char *, bool> cases[] = {
      {"1", true},    {"0", false},   {"", false},   {"yes", true},    {"Yes", true},
      {"true", true}, {"T", true},    {"no", false}, {"false", false}, {"  +007", true},
      {"-0y", true},  {"000", false}, {"x1", false}, {" 9", true},     {"--1", false},
  };
  for (const auto &[text, value] : cases)
    EXPECT_EQ(QMKFormatSupport::boolValue(QString::fromLatin1(text)), value) << '"' << text << '"';
}

TEST(Mp4TruthRule, ReadsTextAsInteger) {
  const std::pair<const char *, int> cases[] = {
      {"128", 128}, {"  90bpm", 90},          {"abc", 0}, {"", 0}, {"-5", -5},
      {"+7", 7},    {"99999999999", INT_MAX},
  };
  for (const auto &[text, value] : cases)
    EXPECT_EQ(QMKFormatSupport::intValue(QString::fromLatin1(text)), value) << '"' << text << '"';
}

TEST_F(Mp4FileTest, WritesBooleansIntegersAndTextItems) {
  auto f = readCopy(QStringLiteral("items.m4a"));
  f->setPartOfCompilation(QStringLiteral("0"));
  // An empty podcast value still writes pcst as false, and it reads back as "0", unlike the empty
  // comment, which removes its item.
  f->setPodcast(QStringLiteral(""));
  f->setBPM(QStringLiteral("96"));
  f->setRating(QStringLiteral("2"));
  f->setTitle(QStringLiteral("New Title ü"));
  f->setComment(QStringLiteral(""));                 // empty: the item goes
  f->dicReadInfo().remove(QStringLiteral("Album"));  // absent: the item stays
  f->setISRC(QStringLiteral("USQM19900001"));        // a freeform item
  f->setArranger(QStringLiteral("Arr"));
  save(*f);

  const Mp4View view(path_);
  EXPECT_FALSE(view.item("cpil").toBool());
  ASSERT_TRUE(view.has("pcst"));
  EXPECT_FALSE(view.item("pcst").toBool());
  EXPECT_EQ(view.item("tmpo").toInt(), 96);
  // The rating is stored as a single byte in rtng, the BPM as an integer in tmpo.
  EXPECT_EQ(view.item("rtng").toByte(), 2);
  EXPECT_EQ(view.text("\xa9nam"), QStringLiteral("New Title ü"));
  EXPECT_FALSE(
      view.has("\xa9"
               "cmt"));
  EXPECT_EQ(view.text("\xa9"
                      "alb"),
            QStringLiteral("M4A Album"));
  // ISRC and arranger have no plain atom, so they are written as freeform items under the
  // com.apple.iTunes mean.
  EXPECT_EQ(view.text("----:com.apple.iTunes:ISRC"), QStringLiteral("USQM19900001"));
  EXPECT_EQ(view.text("----:com.apple.iTunes:ARRANGER"), QStringLiteral("Arr"));

  auto back = read(path_);
  EXPECT_EQ(back->partOfCompilation(), QStringLiteral("0"));
  EXPECT_EQ(back->podcast(), QStringLiteral("0"));
  EXPECT_EQ(back->BPM(), QStringLiteral("96"));
  EXPECT_EQ(back->rating(), QStringLiteral("2"));
  EXPECT_EQ(back->ISRC(), QStringLiteral("USQM19900001"));
  EXPECT_EQ(back->arranger(), QStringLiteral("Arr"));
}

TEST_F(Mp4FileTest, CustomTagsAreWrittenBackUnderTheirNames) {
  auto f = readCopy(QStringLiteral("freeform.m4a"));
  f->dicCustomTags()[QStringLiteral("----:org.example:OTHER")] = QStringLiteral("changed");
  f->dicCustomTags()[QStringLiteral("----:com.apple.iTunes:NEW ONE")] = QStringLiteral("new");
  // Emptied, the custom tag's item is removed, and it is absent from the map read back.
  f->dicCustomTags()[QStringLiteral("----:com.apple.iTunes:MY CUSTOM")] = QStringLiteral("");
  save(*f);

  const Mp4View view(path_);
  EXPECT_EQ(view.text("----:org.example:OTHER"), QStringLiteral("changed"));
  EXPECT_EQ(view.text("----:com.apple.iTunes:NEW ONE"), QStringLiteral("new"));
  EXPECT_FALSE(view.has("----:com.apple.iTunes:MY CUSTOM"));
  EXPECT_EQ(read(path_)->dicCustomTags(),
            (QMKCustomTags{{QStringLiteral("----:com.apple.iTunes:NEW ONE"), QStringLiteral("new")},
                           {QStringLiteral("----:org.example:OTHER"), QStringLiteral("changed")}}));

  // A plain atom name (with the copyright sign) goes back as the same atom.
  auto items = readCopy(QStringLiteral("items.m4a"));
  items->dicCustomTags()[QStringLiteral("©too")] = QStringLiteral("other tool");
  save(*items);
  EXPECT_EQ(Mp4View(path_).text("\xa9too"), QStringLiteral("other tool"));
}

TEST_F(Mp4FileTest, NewCoversAreStoredAsJpegAndKeptCoversAsTheyWere) {
  auto f = readCopy(QStringLiteral("covers.m4a"));
  QMKArtworkList covers = pictures(*f);
  covers.append(image(QStringLiteral("other.jpg")));
  covers.append(image(QStringLiteral("back.png")));
  f->setAlbumImg(covers);
  save(*f);

  const Mp4View view(path_);
  const TagLib::MP4::CoverArtList stored = view.item("covr").toCoverArtList();
  ASSERT_EQ(stored.size(), 4u);
  // The two covers read from the file keep their order, format and exact bytes. The appended JPEG
  // is also stored unchanged.
  EXPECT_EQ(stored[0].format(), TagLib::MP4::CoverArt::JPEG);
  EXPECT_EQ(QMKFormatSupport::toBytes(stored[0].data()), imageBytes(QStringLiteral("front.jpg")));
  EXPECT_EQ(stored[1].format(), TagLib::MP4::CoverArt::PNG);
  EXPECT_EQ(QMKFormatSupport::toBytes(stored[1].data()), imageBytes(QStringLiteral("back.png")));
  EXPECT_EQ(QMKFormatSupport::toBytes(stored[2].data()), imageBytes(QStringLiteral("other.jpg")));
  // A new PNG picture is written as JPEG.
  EXPECT_EQ(stored[3].format(), TagLib::MP4::CoverArt::JPEG);
  // The new PNG was re-encoded as JPEG, so it is decoded to check format and size rather than
  // compared byte for byte.
  const Artwork converted = Artwork::fromData(QMKFormatSupport::toBytes(stored[3].data()));
  EXPECT_EQ(converted.format(), QByteArray("jpeg"));
  EXPECT_EQ(converted.size(), QSize(16, 16));

  // The object's pictures now point at what is on disk.
  const QMKArtworkList after = pictures(*f);
  ASSERT_EQ(after.size(), 4);
  EXPECT_EQ(after[1].format(), QByteArray("png"));
  EXPECT_EQ(after[3].format(), QByteArray("jpeg"));
  EXPECT_EQ(after[3].data(), QMKFormatSupport::toBytes(stored[3].data()));

  auto back = read(path_);
  // The last cover decoded on reading is now the converted JPEG.
  EXPECT_EQ(back->strMineType(), QStringLiteral("image/jpeg"));
  ASSERT_EQ(pictures(*back).size(), 4);

  // An empty list leaves no cover.
  back->setAlbumImg({});
  path_ = back->filePath();
  save(*back);
  EXPECT_FALSE(Mp4View(path_).has("covr"));
}

TEST_F(Mp4FileTest, SavedFileStillDecodes) {
  auto f = readCopy(QStringLiteral("covers.m4a"));
  f->setTitle(QStringLiteral("A much longer title than before, so that the atoms move"));
  f->setLyric(QString(5000, QLatin1Char('x')));
  f->setAlbumImg({image(QStringLiteral("back.png"))});
  save(*f);
  // The longer title and the 5000-character lyric move the atoms, so this checks that the audio
  // still decodes. The test is skipped when checkStillDecodes returns a reason.
  if (auto skip = checkStillDecodes(qmktest::fixture(QStringLiteral("m4a/covers.m4a")), path_))
    GTEST_SKIP() << skip->toStdString();
}

TEST_F(Mp4FileTest, UnmodifiedFileIsNotWritten) {
  auto f = readCopy(QStringLiteral("items.m4a"));
  const QByteArray before = [&] {
    QFile in(path_);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
  }();
  // Without the Modified status, saveNew returns false and the bytes on disk stay identical.
  EXPECT_FALSE(f->saveNew(path_));
  QFile in(path_);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), before);
}

TEST_F(Mp4FileTest, TargetWithoutMp4TagFailsWithStatus3) {
  auto f = readCopy(QStringLiteral("items.m4a"));
  // A WAV file given an .m4a name has no MP4 tag to write into.
  const QString notMp4 =
      qmktest::copyFixture(QStringLiteral("wav/notag.wav"), dir_, QStringLiteral("wave.m4a"));
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  EXPECT_FALSE(f->saveNew(notMp4, &error));
  EXPECT_EQ(error.domain, QStringLiteral("unable mp4 tag!"));
  EXPECT_EQ(error.code, -1001);
  EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
}

TEST_F(Mp4FileTest, RefusedWriteIsReportedAsFailure) {
  auto f = readCopy(QStringLiteral("items.m4a"));
  f->setTitle(QStringLiteral("Never written"));
  f->setStatus(QMKAudioFile::Modified);
  ReadOnlyFile lock(path_);
  // When the platform cannot refuse writes, the test is skipped rather than passing for the wrong
  // reason.
  if (!lock.refusesWrites()) GTEST_SKIP() << "cannot make a file read-only here";
  QMKError error;
  EXPECT_FALSE(f->saveNew(path_, &error));
  expectRefusedWrite(error);
  EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
}

TEST_F(Mp4FileTest, CoverThatCanNoLongerBeReadStopsTheSave) {
  auto f = readCopy(QStringLiteral("covers.m4a"));
  // The file changed behind the object's back: its covers are gone.
  ASSERT_TRUE(QFile::remove(path_));
  ASSERT_TRUE(QFile::copy(qmktest::fixture(QStringLiteral("m4a/items.m4a")), path_));
  // The replacement is made writable, so the only cause of failure left is the covers that can no
  // longer be read.
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  EXPECT_FALSE(f->saveNew(path_, &error));
  EXPECT_EQ(error.code, QMKSaveError::ArtworkUnreadableCode);
  EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
  // The failed save wrote nothing, so the replacement file's title is still there.
  EXPECT_EQ(Mp4View(path_).text("\xa9nam"), QStringLiteral("M4A Title"));  // untouched
}

TEST_F(Mp4FileTest, ClearedTagsLeaveNoItem) {
  auto f = readCopy(QStringLiteral("covers.m4a"));
  f->clearAllTags();
  save(*f);
  const Mp4View view(path_);
  ASSERT_TRUE(view.tag);
  // After clearing, the item list still exists but holds no items.
  EXPECT_TRUE(view.tag->itemMap().isEmpty());
  // The cleared flag is reset by the save.
  EXPECT_FALSE(f->tagsCleared());
}

}  // namespace
