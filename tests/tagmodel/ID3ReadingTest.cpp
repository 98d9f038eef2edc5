/*
 * Checks how QMKAudioFile reads ID3 data: MP3 fixtures and tags built with TagLib are loaded
 * through readMp3, and the text dictionary, custom tags, URL tags, tag type and pictures are
 * compared against tables of expected values. textFields and pictures take the string entries and
 * the album-picture list out of dicReadInfo. Tests that build tags first copy the untagged fixture
 * into a temporary directory and edit it with editID3v2. Picture bytes stay in the file until
 * asked for, and QMKTagPictureSource::fetchCount lets the tests count those reads.
 */
#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/urllinkframe.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include "Mp3TestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace mp3test;
using TagLib::String;
using TagLib::StringList;
namespace ID3v2 = TagLib::ID3v2;

namespace {

using Values = QMap<QString, QString>;

// Every text field of the dictionary (pictures left out).
Values textFields(const QMKAudioFile &file) {
  // Dictionary values are variants; get_if keeps only the QString alternatives, so artwork lists
  // and any other kinds drop out.
  Values out;
  for (auto it = file.dicReadInfo().constBegin(); it != file.dicReadInfo().constEnd(); ++it)
    if (const auto *text = std::get_if<QString>(&it.value())) out.insert(it.key(), *text);
  return out;
}

QMKArtworkList pictures(const QMKAudioFile &file) {
  // artworkList returns null when there is no picture list, and that case reads as an empty list.
  const QMKArtworkList *list = file.dicReadInfo().artworkList(QMKField::AlbumImg);
  return list ? *list : QMKArtworkList();
}

// In the table, tagType is 0 for the untagged file, 1 for the ID3v1-only files, 2 for the ID3v2
// files and 7 for the file carrying ID3v1, APE and ID3v2.
struct Expected {
  QString fixture;
  Values fields;
  Values custom;
  Values urls;
  qint64 tagType;
};

TEST(ID3Reading, FixturesReadAsDocumented) {
  const Values rich = {
      {"Title", "Rich Title"},
      {"Artist", "Artist One Artist Two"},
      {"Album", "Rich Album"},
      {"AlbumArtist", QStringLiteral("Zoë Quill")},
      {"Track", "3/12"},
      {"DiscNumber", "1/2"},
      {"Genre", "Rock"},
      {"Date", "2021"},
      {"Composer", "Composer Name"},
      {"BPM", "120"},
      {"Publisher", "Quill Records"},
      {"Copyright", "2021 Quill Records"},
      {"Grouping", "Grouping Name"},
      {"Description", "Subtitle Text"},
      {"ISRC", "USQM12100001"},
      {"InitialKey", "Am"},
      {"MediaType", "CD"},
      {"EncodedBy", "Encoder Person"},
      {"Mood", "Calm"},
      {"SortTitle", "Title, Rich"},
      {"SortArtist", "One, Artist"},
      {"PartOfCompilation", "1"},
      {"ArtistURL", "https://example.com/artist"},
      {"Comment", "Comment AComment B"},  // two COMM frames, nothing between them
      {"LRC", "First line\nSecond line"},
      {"Rating", "196"},  // the later POPM wins
      {"ARRANGER", "Ari Arranger"},
      {"DJMIXER", "Dee Jay"},
      {"ENGINEER", "Erin Engineer"},
      {"MIXER", "Max Mixer"},
      {"PRODUCER", "Pat Producer Sam Second"},
      {"Catalog", "QM-0001"},  // TXXX:CATALOGNUMBER is the catalog field, not a custom tag
  };
  // The v2.3 fixture shows the artist's two values with a slash between them, where v2.4 joins
  // them with a space.
  Values rich23 = rich;
  rich23["Artist"] = "Artist One/Artist Two";
  const Values richCustom = {
      {"My Custom", "Custom value"}, {"MULTI", "one"}, {"TSSE", "LAME test encoder"}};
  // MULTI also reads as "one/two" from v2.3, while v2.4 gives only "one".
  Values richCustom23 = richCustom;
  richCustom23["MULTI"] = "one/two";
  // URL tags are keyed by their description; the link without a description appears under "URL".
  const Values richUrls = {{"URL", "https://example.com/no-description"},
                           {"Homepage", "https://example.com/home"}};

  const Expected cases[] = {
      {"mp3/id3v24.mp3", rich, richCustom, richUrls, 2},
      {"mp3/id3v23.mp3", rich23, richCustom23, richUrls, 2},
      {"mp3/id3v1.mp3",
       {{"Title", "V1 Title"},
        {"Artist", "V1 Artist"},
        {"Album", "V1 Album"},
        {"Comment", "V1 Comment"},
        {"Genre", "Rock"},
        {"Date", "1999"},
        {"Track", "7"}},
       {},
       {},
       1},
      // An unset year and track (stored as 0) are no value.
      {"mp3/id3v1-partial.mp3", {{"Title", "Only Title"}}, {}, {}, 1},
      {"mp3/id3v1-empty.mp3", {}, {}, {}, 1},
      // ID3v1, then APE, then ID3v2, each winning key by key; the ID3v2 stage replaces the
      // custom tags the APE stage found.
      {"mp3/all-tags.mp3",
       {{"Title", "V2 Title"},
        {"Artist", "V2 Artist"},
        {"Album", "APE Album"},
        {"Date", "2005"},
        {"Track", "7/10"},
        {"Genre", "Jazz"},
        {"Comment", "V1 Comment"},
        {"Composer", "APE Composer"}},
       {{"ID3 CUSTOM", "from id3"}},
       {},
       7},
      // A TIPL frame with a role TagLib does not know yields no roles; PCST of any content
      // marks a podcast.
      {"mp3/odd-frames.mp3",
       {{"Title", "Odd Frames"}, {"Genre", "17"}, {"Podcast", "1"}},
       {},
       {},
       2},
      {"mp3/legacy-latin1.mp3",
       {{"Title", QStringLiteral("ÖÐÎÄ±êÌâ")},
        {"Artist", QStringLiteral("ÕÅÈý")},
        {"Album", QStringLiteral("Café")},
        {"Genre", "17"}},
       {},
       {},
       2},
      {"mp3/notag.mp3", {}, {}, {}, 0},
  };
  for (const Expected &c : cases) {
    SCOPED_TRACE(c.fixture.toStdString());
    // The fixtures are read in place, with no copy.
    auto file = readMp3(qmktest::fixture(c.fixture));
    EXPECT_EQ(textFields(*file), c.fields);
    EXPECT_EQ(file->dicCustomTags(), c.custom);
    EXPECT_EQ(file->dicURLCustomTags(), c.urls);
    EXPECT_EQ(file->tagType(), c.tagType);
  }
}

TEST(ID3Reading, VersionRatingCounterAndEmptyID3v1) {
  auto v24 = readMp3(qmktest::fixture("mp3/id3v24.mp3"));
  EXPECT_EQ(v24->id3v2MajorVersion(), 4);
  EXPECT_EQ(v24->id3v2RevisionVersion(), 0);
  // The rating counter is read from the v2.4 fixture, and strTagVersion stays empty for an ID3v2
  // file but is set for the empty ID3v1 tag.
  EXPECT_EQ(v24->ratingCounter(), 42u);
  EXPECT_TRUE(v24->strTagVersion().isEmpty());

  EXPECT_EQ(readMp3(qmktest::fixture("mp3/id3v23.mp3"))->id3v2MajorVersion(), 3);
  EXPECT_EQ(readMp3(qmktest::fixture("mp3/id3v1-empty.mp3"))->strTagVersion(), "ID3 Unkown");
}

TEST(ID3Reading, PicturesInTagOrderSkippingBrokenAndEmpty) {
  const struct {
    const char *fixture;
    QList<QByteArray> formats;
    QList<QByteArray> bytes;
  } cases[] = {
      {"mp3/id3v24.mp3", {"jpeg", "png"}, {imageBytes("front.jpg"), imageBytes("back.png")}},
      {"mp3/odd-frames.mp3", {"png"}, {imageBytes("back.png")}},
      {"mp3/notag.mp3", {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fixture);
    // Pictures come back in tag order, and broken or empty ones are left out, so odd-frames yields
    // only its PNG.
    const QMKArtworkList art = pictures(*readMp3(qmktest::fixture(c.fixture)));
    ASSERT_EQ(art.size(), c.formats.size());
    for (int i = 0; i < art.size(); ++i) {
      EXPECT_EQ(art[i].format(), c.formats[i]);
      // Every fixture picture is 16×16.
      EXPECT_EQ(art[i].size(), QSize(16, 16));
      EXPECT_EQ(art[i].data(), c.bytes[i]);
    }
  }
}

TEST(ID3Reading, PictureBytesStayInTheFileUntilAskedFor) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  // fetchCount is global, so the test compares against the value taken before reading, not against
  // zero.
  const quint64 before = QMKTagPictureSource::fetchCount();
  auto file = readMp3(path);
  const QMKArtworkList art = pictures(*file);
  ASSERT_EQ(art.size(), 2);
  // Building the artwork list must not read any picture bytes.
  EXPECT_EQ(QMKTagPictureSource::fetchCount(), before) << "reading fetched picture bytes";
  EXPECT_TRUE(art[1].hasOriginalData());

  // The first data() call fetches the bytes once.
  EXPECT_EQ(art[1].data(), imageBytes("back.png"));
  EXPECT_EQ(QMKTagPictureSource::fetchCount(), before + 1);
  // releaseCache drops the held bytes, so the next data() fetches again, which makes before + 2.
  art[1].releaseCache();
  EXPECT_EQ(art[1].data(), imageBytes("back.png"));
  EXPECT_EQ(QMKTagPictureSource::fetchCount(), before + 2);

  // Changed on disk by someone else: no other picture is handed out in its place.
  QFile::remove(path);
  QFile::copy(qmktest::fixture("mp3/odd-frames.mp3"), path);
  EXPECT_TRUE(art[0].data().isEmpty());
  EXPECT_EQ(art[1].data(), imageBytes("back.png")) << "the same picture, found elsewhere";
}

// Format and size come from the picture header alone; they must agree with Qt's reader.
TEST(ID3Reading, PictureHeadersOfCommonEncodings) {
  QImage image(37, 23, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  // Encodes the 37×23 image in the given format into memory through QImageWriter; progressive
  // requests a progressive JPEG scan.
  auto encode = [&](const char *format, bool progressive = false) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return out;
  };
  const struct {
    const char *name;
    QByteArray bytes;
    QByteArray format;  // empty: not shown
  } cases[] = {
      {"baseline JPEG", encode("jpeg"), "jpeg"},
      {"progressive JPEG", encode("jpeg", true), "jpeg"},
      {"PNG", encode("png"), "png"},
      {"BMP", encode("bmp"), "bmp"},
      {"JPEG cut before its frame header", encode("jpeg").left(20), ""},
      {"PNG signature only", encode("png").left(8), ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
    editID3v2(path, [&](ID3v2::Tag *t) {
      auto *frame = new ID3v2::AttachedPictureFrame;
      // No type or MIME type is set on the frame, so the format and the size must come from the
      // bytes alone.
      frame->setPicture(TagLib::ByteVector(c.bytes.constData(), unsigned(c.bytes.size())));
      t->addFrame(frame);
    });
    const QMKArtworkList art = pictures(*readMp3(path));
    // An empty expected format means that no picture is shown for truncated headers.
    if (c.format.isEmpty()) {
      EXPECT_TRUE(art.isEmpty());
      continue;
    }
    ASSERT_EQ(art.size(), 1);
    EXPECT_EQ(art[0].format(), c.format);
    EXPECT_EQ(art[0].size(), QSize(37, 23));
    EXPECT_EQ(art[0].data(), c.bytes);
  }
}

TEST(ID3Reading, TagNotFromAFileKeepsPictureBytes) {
  // A tag built in memory has no file to fetch bytes from, so dumpID3V2Info has to keep the
  // picture's bytes in the artwork itself.
  ID3v2::Tag tag;
  auto *frame = new ID3v2::AttachedPictureFrame;
  frame->setPicture(TagLib::ByteVector(imageBytes("front.jpg").constData(),
                                       unsigned(imageBytes("front.jpg").size())));
  tag.addFrame(frame);
  QMKMpegAudioFile file;
  file.dumpID3V2Info(&tag);
  const QMKArtworkList art = pictures(file);
  ASSERT_EQ(art.size(), 1);
  EXPECT_EQ(art[0].data(), imageBytes("front.jpg"));
}

// Frame combinations built with TagLib on an untagged copy.
TEST(ID3Reading, FrameEdgeCases) {
  const struct {
    const char *name;
    std::function<void(ID3v2::Tag *)> edit;
    Values fields;
    Values custom;
    Values urls;
  } cases[] = {
      {"text frames join with nothing between, empty ones skipped",
       [](ID3v2::Tag *t) {
         // The empty middle frame is skipped and the others join with nothing between them, which
         // gives "AB".
         for (const char *s : {"A", "", "B"}) {
           auto *f = new ID3v2::TextIdentificationFrame("TIT2", String::UTF8);
           f->setText(s);
           t->addFrame(f);
         }
       },
       {{"Title", "AB"}},
       {},
       {}},
      {"characters beyond the basic plane read whole, in every encoding",
       [](ID3v2::Tag *t) {
         // One note written in UTF-8, UTF-16 and UTF-16BE; each must read back as a whole
         // character and not as split halves.
         const String note("\xF0\x9F\x8E\xB5 la", String::UTF8);
         const std::pair<const char *, String::Type> frames[] = {
             {"TIT2", String::UTF8}, {"TPE1", String::UTF16}, {"TALB", String::UTF16BE}};
         for (const auto &[id, encoding] : frames) {
           auto *f = new ID3v2::TextIdentificationFrame(id, encoding);
           f->setText(note);
           t->addFrame(f);
         }
       },
       {{"Title", QStringLiteral("\U0001F3B5 la")},
        {"Artist", QStringLiteral("\U0001F3B5 la")},
        {"Album", QStringLiteral("\U0001F3B5 la")}},
       {},
       {}},
      {"an empty frame still gives the field",
       [](ID3v2::Tag *t) {
         auto *f = new ID3v2::TextIdentificationFrame("TALB", String::UTF8);
         // A frame holding a single empty string still creates the Album key, with an empty value.
         f->setText(StringList(String("")));
         t->addFrame(f);
       },
       {{"Album", ""}},
       {},
       {}},
      {"a multi-valued frame renders its values with single spaces",
       [](ID3v2::Tag *t) {
         auto *f = new ID3v2::TextIdentificationFrame("TCOM", String::UTF8);
         f->setText(StringList(String("X")).append("Y").append("Z"));
         t->addFrame(f);
       },
       {{"Composer", "X Y Z"}},
       {},
       {}},
      {"POPM: the last frame gives rating",
       [](ID3v2::Tag *t) {
         for (int rating : {64, 196}) {
           auto *f = new ID3v2::PopularimeterFrame;
           f->setEmail("a@b");
           f->setRating(rating);
           t->addFrame(f);
         }
       },
       {{"Rating", "196"}},
       {},
       {}},
      {"TIPL roles map to their fields, persons split at commas",
       [](ID3v2::Tag *t) {
         auto *f = new ID3v2::TextIdentificationFrame("TIPL", String::UTF8);
         // The pairs are MIX→"Ann,Bob" and DJ-MIX→"Cy"; the comma splits Ann from Bob, and the two
         // are joined with a space.
         f->setText(StringList(String("MIX")).append("Ann,Bob").append("DJ-MIX").append("Cy"));
         t->addFrame(f);
       },
       {{"MIXER", "Ann Bob"}, {"DJMIXER", "Cy"}},
       {},
       {}},
      {"TIPL with an odd number of entries gives nothing",
       [](ID3v2::Tag *t) {
         auto *f = new ID3v2::TextIdentificationFrame("TIPL", String::UTF8);
         // With three entries, MIX has no person, and the whole frame gives no role field.
         f->setText(StringList(String("PRODUCER")).append("Pat").append("MIX"));
         t->addFrame(f);
       },
       {},
       {},
       {}},
      {"TXXX without a value reads as empty; WXXX without a URL is left out",
       [](ID3v2::Tag *t) {
         // Three frames: a TXXX with a description and no value, a WXXX with no URL, and an
         // ordinary TXXX.
         auto *x = new ID3v2::UserTextIdentificationFrame(String::UTF8);
         x->setDescription("Lonely");
         t->addFrame(x);
         auto *w = new ID3v2::UserUrlLinkFrame(String::UTF8);
         w->setDescription("NoLink");
         t->addFrame(w);
         t->addFrame(new ID3v2::UserTextIdentificationFrame("Kept", StringList("v")));
       },
       {},
       {{"Kept", "v"}, {"Lonely", ""}},
       {}},
      {"several catalog frames join like text frames",
       [](ID3v2::Tag *t) {
         t->addFrame(new ID3v2::UserTextIdentificationFrame("CATALOGNUMBER", StringList("C1")));
         t->addFrame(new ID3v2::UserTextIdentificationFrame("CATALOGNUMBER", StringList("C2")));
       },
       {{"Catalog", "C1C2"}},
       {},
       {}},
      {"unmapped frames: last of an identifier wins",
       [](ID3v2::Tag *t) {
         // TSSE maps to no field, so it goes to the custom tags, and of the two frames the second
         // value remains.
         for (const char *s : {"first", "second"}) {
           auto *f = new ID3v2::TextIdentificationFrame("TSSE", String::UTF8);
           f->setText(s);
           t->addFrame(f);
         }
       },
       {},
       {{"TSSE", "second"}},
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
    // Each case edits its own copy in its own temporary directory.
    editID3v2(path, c.edit);
    auto file = readMp3(path);
    EXPECT_EQ(textFields(*file), c.fields);
    EXPECT_EQ(file->dicCustomTags(), c.custom);
    EXPECT_EQ(file->dicURLCustomTags(), c.urls);
  }
}

TEST(ID3Reading, ID3v2WithoutPicturesKeepsTheEarlierList) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
  editID3v2(path, [](ID3v2::Tag *t) { t->setTitle("T"); });
  // The list filled before reading stands for pictures found earlier; the file's ID3v2 tag holds
  // only a title, and after dumpMediaAttribInfo reads the file the list must still hold its one
  // picture.
  auto file = std::make_shared<QMKMpegAudioFile>();
  file->albumImg().append(Artwork::fromData(imageBytes("front.jpg")));
  file->setFilePath(path);
  file->dumpMediaAttribInfo();
  EXPECT_EQ(pictures(*file).size(), 1);
}

TEST(ID3Reading, DamagedFilesGiveEmptyValues) {
  const struct {
    const char *fixture;
    Values fields;
  } cases[] = {
      {"bad/garbage.mp3", {}},
      {"bad/truncated.mp3", {{"Title", "Truncated"}}},
      {"bad/id3-oversize.mp3", {{"Title", "Oversize"}}},
      {"bad/empty.flac", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fixture);
    // Damaged input, including a FLAC file passed to readMp3, yields the fields that could still
    // be read and no others, and the test must not fail while reading it.
    auto file = readMp3(qmktest::fixture(c.fixture));
    EXPECT_EQ(textFields(*file), c.fields);
  }
}

}  // namespace
