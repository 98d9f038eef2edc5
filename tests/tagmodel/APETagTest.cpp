/*
 * Tests the MP3 file's APE tag handling against TagLib directly. Reading covers mapped items,
 * custom items and a bare JPEG cover whose bytes are fetched only when data() is asked for.
 * Merging a tag into an object keeps values that were already there. Saving writes fields, custom
 * items and a single cover into a TagLib::APE::Tag. qs and bv convert between TagLib and Qt
 * strings and byte arrays.
 */
#include <gtest/gtest.h>

#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/mpegfile.h>
#include <QImage>
#include <QTemporaryDir>

#include "Mp3TestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace mp3test;

namespace {

QString qs(const TagLib::String &s) {
  return QString::fromStdWString(s.toWString());
}
TagLib::ByteVector bv(const QByteArray &b) {
  return TagLib::ByteVector(b.constData(), b.size());
}

// The two Artist values of the fixture come back joined by a space.
TEST(APETag, ReadsMappedItemsAndCustomItems) {
  auto file = readMp3(qmktest::fixture("mp3/ape.mp3"));
  const QMap<QString, QString> expected = {
      {"Title", "APE Title"}, {"Artist", "APE Artist One APE Artist Two"},
      {"Album", "APE Album"}, {"Track", "4/9"},
      {"Date", "2019"},       {"Genre", "Jazz"},
      {"Catalog", "CAT-APE"},
  };
  for (auto it = expected.begin(); it != expected.end(); ++it)
    EXPECT_EQ(file->dicReadInfo().text(it.key()), it.value()) << it.key().toStdString();
  EXPECT_EQ(file->dicCustomTags(), (QMap<QString, QString>{{"MY CUSTOM", "ape custom"}}));
  EXPECT_TRUE(file->albumImg().isEmpty()) << "a cover with a file-name prefix is not shown";
  EXPECT_EQ(file->tagType(), 4);
}

// The cover is written with TagLib so the item holds plain JPEG bytes with no file-name prefix.
// StripNone keeps any other tag in the file.
TEST(APETag, BareJpegCoverIsShownAndFetchedOnDemand) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/notag.mp3", dir);
  {
    TagLib::MPEG::File f(QFile::encodeName(path).constData());
    f.APETag(true)->setData("COVER ART (FRONT)", bv(imageBytes("front.jpg")));
    f.save(TagLib::MPEG::File::APE, TagLib::File::StripNone);
  }
  // fetchCount is shared by the whole process, so the test compares against the count before the
  // read. Reading must leave it unchanged, and the later size() and data() calls together add
  // exactly one.
  const quint64 fetches = QMKTagPictureSource::fetchCount();
  auto file = readMp3(path);
  ASSERT_EQ(file->albumImg().size(), 1);
  EXPECT_EQ(QMKTagPictureSource::fetchCount(), fetches);
  EXPECT_EQ(file->albumImg()[0].size(), QSize(16, 16));
  EXPECT_EQ(file->albumImg()[0].data(), imageBytes("front.jpg"));
  EXPECT_EQ(QMKTagPictureSource::fetchCount(), fetches + 1);
}

// addValue with replace false adds B to Artist, which reads back as "A B". The empty Mood item
// leaves the earlier mood in place. The custom key comes out upper-cased (Extra becomes EXTRA),
// next to the custom tag set before.
TEST(APETag, ReadingKeepsCustomTagsFoundBefore) {
  TagLib::APE::Tag tag;
  tag.addValue("Artist", "A");
  tag.addValue("Artist", "B", false);
  tag.addValue("Mood", "");
  tag.addValue("Extra", "x");
  QMKMpegAudioFile file;
  file.dicCustomTags()["Earlier"] = "kept";
  file.setMood("before");
  file.dumpAPETagInfo(&tag);
  EXPECT_EQ(file.artist(), "A B");
  EXPECT_EQ(file.mood(), "before") << "an empty item leaves the field";
  EXPECT_EQ(file.dicCustomTags(), (QMap<QString, QString>{{"Earlier", "kept"}, {"EXTRA", "x"}}));
}

// Expected after saving: TITLE replaced, ALBUM removed by the empty value, COMPOSER kept because
// the object never set it, and GONE removed by its empty custom value. The new custom key is
// stored upper-cased.
TEST(APETag, WritesFieldsCustomTagsAndTheFirstPicture) {
  TagLib::APE::Tag tag;
  tag.addValue("TITLE", "old title");
  tag.addValue("ALBUM", "old album");
  tag.addValue("COMPOSER", "untouched");
  tag.addValue("GONE", "custom to remove");

  QMKMpegAudioFile file;
  file.dicReadInfo().clear();
  file.setTitle("new title");
  file.setAlbum("");  // removes the item
  file.setArtist(QStringLiteral("Zoë"));
  QImage png(12, 6, QImage::Format_RGB32);
  png.fill(Qt::blue);
  file.albumImg() = {Artwork::fromData(imageBytes("front.jpg")), Artwork::fromImage(png),
                     Artwork::fromData(imageBytes("other.jpg"))};
  file.dicCustomTags()["GONE"] = "";
  file.dicCustomTags()["New Custom"] = "v";
  file.saveAPETagInfo(&tag);

  QMap<QString, QString> items;
  // Only text items are collected, so the binary cover item is checked separately below.
  for (const auto &[key, item] : tag.itemListMap())
    if (item.type() == TagLib::APE::Item::Text) items.insert(qs(key), qs(item.toString()));
  EXPECT_EQ(items, (QMap<QString, QString>{{"TITLE", "new title"},
                                           {"ARTIST", QStringLiteral("Zoë")},
                                           {"COMPOSER", "untouched"},
                                           {"NEW CUSTOM", "v"}}));
  const TagLib::ByteVector cover = tag.itemListMap()["COVER ART (FRONT)"].binaryData();
  EXPECT_EQ(QByteArray(cover.data(), cover.size()), imageBytes("front.jpg"))
      << "only the first picture, as bare JPEG data";

  // Saving again with no pictures must remove the cover item left by the first save.
  file.albumImg().clear();
  file.saveAPETagInfo(&tag);
  EXPECT_FALSE(tag.itemListMap().contains("COVER ART (FRONT)"));
}

}  // namespace
