/*
 * Checks how custom tags map to each container's native tag names on save, using TagLib directly
 * to list the names written. The first test saves identifiers into FLAC, APE and MP4 files,
 * expects the native names given per case, and reads them back into the same keys. The second
 * shows that an older spaced name is read into the same key and replaced on save. The third shows
 * that a key the format cannot store fails the whole save and leaves the file's bytes untouched.
 */
#include <gtest/gtest.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/xiphcomment.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKSaveError.h"

using namespace fmttest;

namespace {

// The names TagLib itself sees in a saved file's tag.
QStringList nativeNames(const QString &path) {
  // Each TagLib file is opened with audio properties off, since only tag item names are wanted. An
  // unknown extension gives an empty list.
  const QByteArray name = QFile::encodeName(path);
  QStringList out;
  if (path.endsWith(".flac")) {
    TagLib::FLAC::File f(name.constData(), false);
    // xiphComment(true) and APETag(true) ask TagLib to create an empty tag when none exists, so a
    // file without one lists no names.
    for (const auto &field : f.xiphComment(true)->fieldListMap())
      out << field.first.toCString(true);
  } else if (path.endsWith(".ape")) {
    TagLib::APE::File f(name.constData(), false);
    for (const auto &item : f.APETag(true)->itemListMap()) out << item.first.toCString(true);
  } else if (path.endsWith(".m4a")) {
    TagLib::MP4::File f(name.constData(), false);
    for (const auto &item : f.tag()->itemMap()) out << item.first.toCString(true);
  }
  return out;
}

// Keys as the model names them. Each is written under a different native name per format, as the
// cases below list.
const QMKCustomTags kIds = {
    {"MusicBrainz Album Id", "alb-1"},
    {"MusicBrainz Release Track Id", "rec-1"},
    {"MusicBrainz Album Release Country", "GB"},
    {"MusicBrainz Album Type", "Album/Album"},
    {"BARCODE", "0123"},
    {"ASIN", "B000"},
    {"SCRIPT", "Latn"},
};

}  // namespace

TEST(CustomTagInterchange, IdentifiersGoWhereOtherToolsReadThem) {
  const struct {
    const char *fixture;
    QStringList names;
  } cases[] = {
      {"flac/xiph.flac",
       {"MUSICBRAINZ_ALBUMID", "MUSICBRAINZ_RELEASETRACKID", "RELEASECOUNTRY", "RELEASETYPE",
        "BARCODE", "ASIN", "SCRIPT"}},
      {"ape/tagged.ape",
       {"MUSICBRAINZ_ALBUMID", "MUSICBRAINZ_RELEASETRACKID", "RELEASECOUNTRY", "RELEASETYPE",
        "BARCODE", "ASIN", "SCRIPT"}},
      {"m4a/items.m4a",
       {"----:com.apple.iTunes:MusicBrainz Album Id",
        "----:com.apple.iTunes:MusicBrainz Release Track Id",
        "----:com.apple.iTunes:MusicBrainz Album Release Country",
        "----:com.apple.iTunes:MusicBrainz Album Type", "----:com.apple.iTunes:BARCODE",
        "----:com.apple.iTunes:ASIN", "----:com.apple.iTunes:SCRIPT"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fixture);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture(c.fixture, dir);
    auto f = read(path);
    ASSERT_TRUE(f);
    for (auto it = kIds.cbegin(); it != kIds.cend(); ++it)
      f->dicCustomTags().insert(it.key(), it.value());
    f->setStatus(QMKAudioFile::Modified);
    QMKError error;
    ASSERT_TRUE(f->saveNew(path, &error)) << error.message.toStdString();
    const QStringList names = nativeNames(path);
    for (const QString &n : c.names) EXPECT_TRUE(names.contains(n)) << n.toStdString();
    // The spaced upper-case form of a key is not written alongside its native name.
    EXPECT_FALSE(names.contains("MUSICBRAINZ ALBUM ID"));
    const auto again = read(path);
    for (auto it = kIds.cbegin(); it != kIds.cend(); ++it)
      EXPECT_EQ(again->dicCustomTags().value(it.key()), it.value()) << it.key().toStdString();
  }
}

// A field added under the spaced name is read into the "MusicBrainz Album Id" key. Where both
// spellings of the artist id exist, the underscore form's value wins. After a save only the
// underscore name remains.
TEST(CustomTagInterchange, FormerNamesReadIntoTheSameKeyAndGiveWayOnSave) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("flac/xiph.flac", dir);
  {
    TagLib::FLAC::File f(QFile::encodeName(path).constData(), false);
    f.xiphComment(true)->addField("MUSICBRAINZ ALBUM ID", "old-id");
    f.xiphComment(true)->addField("MUSICBRAINZ ARTIST ID", "old-artist");
    f.xiphComment(true)->addField("MUSICBRAINZ_ARTISTID", "new-artist");
    ASSERT_TRUE(f.save());
  }
  auto file = read(path);
  EXPECT_EQ(file->dicCustomTags().value("MusicBrainz Album Id"), "old-id");
  EXPECT_EQ(file->dicCustomTags().value("MusicBrainz Artist Id"), "new-artist");
  EXPECT_FALSE(file->dicCustomTags().contains("MUSICBRAINZ ALBUM ID"));

  file->dicCustomTags().insert("MusicBrainz Album Id", "alb-2");
  file->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(file->saveNew(path));
  const QStringList names = nativeNames(path);
  EXPECT_TRUE(names.contains("MUSICBRAINZ_ALBUMID"));
  EXPECT_FALSE(names.contains("MUSICBRAINZ ALBUM ID"));
  EXPECT_EQ(read(path)->dicCustomTags().value("MusicBrainz Album Id"), "alb-2");
}

// Each key is one its format cannot store. The save returns false with UnstorableTagCode and a
// message naming the key, sets status SaveFailed, and leaves the file equal to the bytes read
// before.
TEST(CustomTagInterchange, ATagTheFormatCannotHoldFailsTheSave) {
  const struct {
    const char *fixture, *key;
  } cases[] = {
      {"m4a/items.m4a", "MYTAG"}, {"m4a/items.m4a", "----:nameless"},
      {"flac/xiph.flac", "A=B"},  {"ogg/vorbis.ogg", "N\u00C4ME"},
      {"ape/tagged.ape", "TAG"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fixture + std::string(" ") + c.key);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture(c.fixture, dir);
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    auto f = read(path);
    f->dicCustomTags().insert(QString::fromUtf8(c.key), "value");
    // A title change is included so the save also has an ordinary field to write besides the
    // failing key.
    f->setTitle("changed");
    f->setStatus(QMKAudioFile::Modified);
    QMKError error;
    EXPECT_FALSE(f->saveNew(path, &error));
    EXPECT_EQ(error.code, QMKSaveError::UnstorableTagCode);
    EXPECT_TRUE(error.message.contains(QString::fromUtf8(c.key))) << error.message.toStdString();
    EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original);
  }
}
