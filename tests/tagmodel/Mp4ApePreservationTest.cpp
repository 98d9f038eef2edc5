// A save writes the fields that changed; every other MP4 item and APE item stays as it was.
#include <gtest/gtest.h>

#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"

using TagLib::String;

namespace {

// Copies the bytes into a TagLib ByteVector for building cover art and binary items.
TagLib::ByteVector bv(const QByteArray &b) {
  return TagLib::ByteVector(b.constData(), unsigned(b.size()));
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The raw atoms inside the file's item list ("ilst"): name and bytes, sorted (a save may
// write the items in another order).
using Atoms = QList<std::pair<QByteArray, QByteArray>>;
// Locates the first "ilst" bytes; the box's big-endian size sits just before them. For example,
// "ilst" at 100 with size 500 spans 96..596, and children are read from 104. Each child is its
// 4-byte size and 4-byte name. Reading stops at a size under 8 or one that runs past the box. It
// returns empty when "ilst" is missing, since indexOf's -1 is below 4.
Atoms itemAtoms(const QString &path) {
  const QByteArray bytes = fileBytes(path);
  const qsizetype at = bytes.indexOf("ilst");
  if (at < 4) return {};
  const qsizetype end = at - 4 + qFromBigEndian<quint32>(bytes.constData() + at - 4);
  Atoms out;
  for (qsizetype pos = at + 4; pos + 8 <= end;) {
    const quint32 size = qFromBigEndian<quint32>(bytes.constData() + pos);
    if (size < 8 || pos + size > end) break;
    out.append({bytes.mid(pos + 4, 4), bytes.mid(pos, size)});
    pos += size;
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Drops every atom with that name, so a comparison skips the field the test edited.
Atoms without(Atoms atoms, const QByteArray &name) {
  atoms.removeIf([&](const auto &a) { return a.first == name; });
  return atoms;
}

// Split in two so that "alb" is not swallowed by the \xa9 hex escape, which would otherwise take
// the following "a" as another hex digit.
const QByteArray kAlbumAtom(
    "\xa9"
    "alb");

void withMp4(const QString &path, bool save, const std::function<void(TagLib::MP4::Tag *)> &use) {
  TagLib::MP4::File f(QFile::encodeName(path).constData());
  // Saves only when asked, so the same helper serves both for planting items and for looking at
  // the result.
  use(f.tag());
  if (save) f.save();
}

class Mp4Preservation : public testing::Test {
 protected:
  QTemporaryDir dir;
  // Marks the file modified so the save is attempted, and puts the error message in the failure
  // output.
  static void save(QMKAudioFile &file) {
    file.setStatus(QMKAudioFile::Modified);
    QMKError error;
    ASSERT_TRUE(file.saveNew(file.filePath(), &error)) << error.message.toStdString();
  }
};

TEST_F(Mp4Preservation, AnEditOfOneFieldLeavesEveryOtherItemAsItWas) {
  const QString path = qmktest::copyFixture("m4a/items.m4a", dir);
  // Plants items the reader cannot represent as fields: a cover with junk bytes, a freeform text
  // item and a freeform binary item. All of them must come through the album edit byte for byte.
  withMp4(path, true, [](TagLib::MP4::Tag *tag) {
    TagLib::MP4::CoverArtList covers;
    covers.append(
        TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::PNG, bv(fmttest::imageBytes("back.png"))));
    covers.append(
        TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, bv(fmttest::imageBytes("front.jpg"))));
    covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, TagLib::ByteVector("junk")));
    tag->setItem("covr", TagLib::MP4::Item(covers));
    tag->setItem("----:com.example:Custom", TagLib::StringList(String("free text")));
    TagLib::ByteVectorList blobs;
    blobs.append(TagLib::ByteVector("\x01\x02\x03", 3));
    tag->setItem("----:com.example:Blob", TagLib::MP4::Item(blobs));
  });
  const Atoms before = itemAtoms(path);
  // At least 20 atoms, so the comparison below covers a wide set of item kinds.
  ASSERT_GE(before.size(), 20);

  auto file = fmttest::read(path);
  file->setAlbum(QStringLiteral("x"));
  save(*file);
  EXPECT_EQ(without(itemAtoms(path), kAlbumAtom), without(before, kAlbumAtom));
  EXPECT_EQ(fmttest::read(path)->album(), QStringLiteral("x"));
}

TEST_F(Mp4Preservation, EmptyOrNonNumericNumbersWriteNothing) {
  const struct {
    const char *fixture;
    const char *key;
    const char *value;
    const char *atom;
    // Empty text removes the atom. Non-numeric text leaves the atom that the items fixture already
    // has.
    bool present;  // the atom is there after the save
  } cases[] = {
      // The editor pane stores its empty BPM and rating boxes as empty text.
      {"m4a/covers.m4a", "BPM", "", "tmpo", false},
      {"m4a/covers.m4a", "Rating", "", "rtng", false},
      {"m4a/covers.m4a", "Track", "", "trkn", false},
      {"m4a/items.m4a", "Track", "abc", "trkn", true},
      {"m4a/items.m4a", "BPM", "fast", "tmpo", true},
      {"m4a/items.m4a", "BPM", "", "tmpo", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.key + "=" + c.value);
    const QString path = qmktest::copyFixture(QString::fromLatin1(c.fixture), dir);
    const Atoms before = itemAtoms(path);
    auto file = fmttest::read(path);
    file->dicReadInfo().setText(QString::fromLatin1(c.key), QString::fromLatin1(c.value));
    // The title edit makes sure a save happens even when the number field itself ends up writing
    // nothing.
    file->setTitle(QStringLiteral("edited"));
    save(*file);
    const Atoms after = itemAtoms(path);
    const QByteArray atom(c.atom);
    bool present = false;
    for (const auto &a : after) present |= a.first == atom;
    EXPECT_EQ(present, c.present);
    if (c.present) {
      // Apart from the edited title, every atom is identical, so a non-numeric value also left its
      // own atom byte for byte.
      EXPECT_EQ(without(after, "\xa9nam"), without(before, "\xa9nam"));
    }
  }
}

TEST_F(Mp4Preservation, ACoverListChangeKeepsTheCoversThatStayed) {
  const QString path = qmktest::copyFixture("m4a/covers.m4a", dir);
  auto file = fmttest::read(path);
  QMKArtworkList list = file->albumImg();
  ASSERT_EQ(list.size(), 2);
  ASSERT_EQ(list.at(1).format(), "png");
  // Keep the PNG, drop the JPEG, add a JPEG picture from elsewhere.
  file->setAlbumImg({list.at(1), fmttest::image("other.jpg")});
  save(*file);

  withMp4(path, false, [](TagLib::MP4::Tag *tag) {
    const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
    ASSERT_EQ(covers.size(), 2u);
    EXPECT_EQ(covers[0].format(), TagLib::MP4::CoverArt::PNG);
    EXPECT_EQ(covers[1].format(), TagLib::MP4::CoverArt::JPEG);
    EXPECT_EQ(covers[1].data(), bv(fmttest::imageBytes("other.jpg")));
  });
  const QMKArtworkList saved = file->albumImg();
  ASSERT_EQ(saved.size(), 2);
  // After the save, the kept PNG still has readable bytes, now taken from the rewritten file.
  EXPECT_EQ(saved.at(0).format(), "png");
  EXPECT_FALSE(saved.at(0).data().isEmpty());
  EXPECT_EQ(saved.at(1).data(), fmttest::imageBytes("other.jpg"));
}

// The APE tag's items as TagLib renders them, by key.
QMap<QString, QByteArray> apeItems(const QString &path) {
  TagLib::APE::File f(QFile::encodeName(path).constData());
  QMap<QString, QByteArray> out;
  if (!f.hasAPETag()) return out;
  for (const auto &[key, item] : f.APETag()->itemListMap()) {
    const TagLib::ByteVector bytes = item.render();
    out.insert(QString::fromStdString(key.to8Bit(true)), QByteArray(bytes.data(), bytes.size()));
  }
  return out;
}

TEST(ApePreservation, AnEditOfOneFieldLeavesEveryOtherItemAsItWas) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("ape/tagged.ape", dir);
  {
    TagLib::APE::File f(QFile::encodeName(path).constData());
    TagLib::APE::Tag *tag = f.APETag(true);
    tag->setItem("BLOB", TagLib::APE::Item("BLOB", TagLib::ByteVector("\x00\x01", 2), true));
    tag->setItem("RATING", TagLib::APE::Item("RATING", String("80")));
    f.save();
  }
  const QMap<QString, QByteArray> before = apeItems(path);
  ASSERT_GE(before.size(), 10);

  auto file = fmttest::read(path);
  file->setAlbum(QStringLiteral("x"));
  // A non-numeric track must leave the TRACK item as stored, because the loop below expects every
  // item except ALBUM unchanged.
  file->setTrack(QStringLiteral("abc"));
  file->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(file->saveNew(path));

  const QMap<QString, QByteArray> after = apeItems(path);
  for (auto it = before.begin(); it != before.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    if (it.key() != QLatin1String("ALBUM")) {
      EXPECT_EQ(after.value(it.key()), it.value());
    }
  }
  // Values only the dropped ID3v1 tag held move into the APE tag.
  EXPECT_TRUE(after.contains("COMMENT"));
  EXPECT_EQ(fmttest::read(path)->album(), QStringLiteral("x"));
}

}  // namespace
