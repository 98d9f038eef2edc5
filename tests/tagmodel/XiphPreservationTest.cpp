#include <gtest/gtest.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/oggfile.h>
#include <taglib/tfilestream.h>
#include <taglib/xiphcomment.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKOggCodec.h"
#include "tagmodel/QMKTagMap.h"

using namespace fmttest;

namespace {

// A FLAC or Ogg file opened through TagLib alone, so the checks do not lean on the tag model.
class Native {
 public:
  explicit Native(const QString &path)
      : name_(QFile::encodeName(path)), stream_(name_.constData(), false) {
    if (path.endsWith(QStringLiteral(".flac"))) {
      flac_ = std::make_unique<TagLib::FLAC::File>(&stream_,
                                                   TagLib::ID3v2::FrameFactory::instance(), false);
    } else {
      ogg_ = QMKOggCodec::open(&stream_, &subType_);
    }
  }
  TagLib::Ogg::XiphComment *comment() {
    return flac_ ? flac_->xiphComment(true) : QMKOggCodec::commentOf(ogg_.get());
  }
  TagLib::List<TagLib::FLAC::Picture *> pictures() {
    return flac_ ? flac_->pictureList() : comment()->pictureList();
  }
  void addPicture(TagLib::FLAC::Picture *p) {
    if (flac_)
      flac_->addPicture(p);
    else
      comment()->addPicture(p);
  }
  // (Ogg FLAC through the editor's save: the library's own breaks that stream.)
  bool save() { return flac_ ? flac_->save() : QMKOggCodec::save(ogg_.get(), subType_); }

 private:
  QByteArray name_;
  TagLib::FileStream stream_;
  std::unique_ptr<TagLib::FLAC::File> flac_;
  std::unique_ptr<TagLib::Ogg::File> ogg_;
  int subType_ = 0;
};

TagLib::String t(const QString &s) {
  return TagLib::String(s.toUtf8().toStdString(), TagLib::String::UTF8);
}

TagLib::FLAC::Picture *picture(int type, const char *mime, const char *description,
                               const QByteArray &bytes, int side, int depth) {
  auto *p = new TagLib::FLAC::Picture;
  p->setType(TagLib::FLAC::Picture::Type(type));
  p->setMimeType(mime);
  p->setDescription(t(QString::fromUtf8(description)));
  p->setWidth(side);
  p->setHeight(side);
  p->setColorDepth(depth);
  p->setData(TagLib::ByteVector(bytes.constData(), unsigned(bytes.size())));
  return p;
}

// Gives the file every kind of field and picture: each mapped field (some with two values),
// a performer beside the composer, fields no map knows (one of them empty), and pictures
// of several types, MIME types, descriptions and depths, one of them no image at all.
void enrich(const QString &path) {
  Native file(path);
  TagLib::Ogg::XiphComment *c = file.comment();
  ASSERT_TRUE(c) << path.toStdString();
  c->removeAllFields();
  c->removeAllPictures();
  const QMKTagMapDic *map = QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::Xiph);
  for (const auto &[key, name] : map->entries()) {
    if (key == QMKField::AlbumImg) continue;
    c->addField(t(name), t(QStringLiteral("%1 value \u00E9").arg(key)));
  }
  c->addField("TRACKNUMBER", "3/12");
  c->addField("ARTIST", "Second Artist", false);
  c->addField("PERFORMER", "A Performer");
  c->addField("X-UNKNOWN", "one");
  c->addField("X-UNKNOWN", "two", false);
  c->addField("X-EMPTY", "");
  file.addPicture(
      picture(3, "image/jpeg", "Front", imageBytes(QStringLiteral("front.jpg")), 16, 24));
  file.addPicture(
      picture(4, "image/png", "Back \u00FC", imageBytes(QStringLiteral("back.png")), 16, 24));
  file.addPicture(picture(0, "image/jpg", "", imageBytes(QStringLiteral("other.jpg")), 8, 0));
  file.addPicture(picture(5, "image/jpeg", "Broken", "not an image at all", 0, 0));
  ASSERT_TRUE(file.save());
}

struct Snapshot {
  QMap<QString, QStringList> fields;
  QStringList pictures;
  QString vendor;
};

Snapshot snapshot(const QString &path) {
  Native file(path);
  Snapshot s;
  if (!file.comment()) {
    ADD_FAILURE() << "TagLib cannot read " << path.toStdString();
    return s;
  }
  s.fields = xiphFields(file.comment());
  s.pictures = pictureStructures(file.pictures());
  s.vendor = QString::fromStdString(file.comment()->vendorID().to8Bit(true));
  return s;
}

const char *const kFiles[] = {"flac/notag.flac", "ogg/vorbis.ogg", "ogg/flac.oga", "ogg/speex.ogg",
                              "ogg/opus.ogg"};

// Reads path with the tag model, edits it and saves it in place.
void editAndSave(const QString &path, const std::function<void(QMKAudioFile &)> &edit) {
  const QMKAudioFilePtr f = read(path);
  ASSERT_TRUE(f);
  edit(*f);
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  ASSERT_TRUE(f->saveNew(path, &error)) << error.message.toStdString();
}

TEST(XiphPreservation, AnUnrelatedEditKeepsEveryOtherFieldAndPicture) {
  for (const char *fixture : kFiles) {
    SCOPED_TRACE(fixture);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture(QString::fromLatin1(fixture), dir);
    enrich(path);
    const Snapshot before = snapshot(path);
    ASSERT_EQ(before.pictures.size(), 4);

    editAndSave(path, [](QMKAudioFile &f) {
      EXPECT_EQ(f.albumImg().size(), 3);  // the broken picture is not shown
      f.setAlbum(QStringLiteral("Edited album"));
    });

    const Snapshot after = snapshot(path);
    QMap<QString, QStringList> expected = before.fields;
    expected[QStringLiteral("ALBUM")] = QStringList{QStringLiteral("Edited album")};
    EXPECT_EQ(after.fields, expected);
    EXPECT_EQ(after.pictures, before.pictures);
    EXPECT_EQ(after.vendor, before.vendor);
    if (auto skip = checkStillDecodes(qmktest::fixture(QString::fromLatin1(fixture)), path))
      std::printf("not checked: %s\n", qPrintable(*skip));
  }
}

// A changed picture list keeps the structures of the pictures that stayed; a new picture
// is stored as JPEG with the MIME type of those bytes; the one no reader shows stays.
TEST(XiphPreservation, AChangedPictureListKeepsThePicturesThatStayed) {
  for (const char *fixture : kFiles) {
    SCOPED_TRACE(fixture);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture(QString::fromLatin1(fixture), dir);
    enrich(path);
    const Snapshot before = snapshot(path);

    QImage pixels(10, 6, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    QByteArray png;
    {
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      QImage other(12, 12, QImage::Format_RGB32);
      other.fill(Qt::yellow);
      other.save(&buffer, "PNG");
    }
    editAndSave(path, [&](QMKAudioFile &f) {
      QMKArtworkList &images = f.albumImg();
      ASSERT_EQ(images.size(), 3);
      images.removeAt(1);  // the PNG
      images.append(Artwork::fromImage(pixels));
      images.append(Artwork::fromData(png));
    });

    const Snapshot after = snapshot(path);
    EXPECT_EQ(after.fields, before.fields);
    ASSERT_EQ(after.pictures.size(), 5);
    EXPECT_TRUE(after.pictures.contains(before.pictures[0]));
    EXPECT_TRUE(after.pictures.contains(before.pictures[2]));
    EXPECT_TRUE(after.pictures.contains(before.pictures[3]));
    EXPECT_FALSE(after.pictures.contains(before.pictures[1]));

    Native view(path);
    const auto stored = view.pictures();
    // The pictures the reader shows come in list order: front, other, then the new two.
    std::vector<const TagLib::FLAC::Picture *> shown;
    for (const TagLib::FLAC::Picture *p : stored)
      if (p->description() != "Broken") shown.push_back(p);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0]->description(), "Front");
    EXPECT_EQ(shown[1]->mimeType(), "image/jpg");
    for (const TagLib::FLAC::Picture *p : {shown[2], shown[3]}) {
      EXPECT_EQ(p->type(), TagLib::FLAC::Picture::FrontCover);
      EXPECT_EQ(p->mimeType(), "image/jpeg");
      const QByteArray bytes(p->data().data(), qsizetype(p->data().size()));
      EXPECT_EQ(Artwork::fromData(bytes).format(), QByteArray("jpeg"));
    }
    EXPECT_EQ(shown[2]->width(), 10);
    EXPECT_EQ(shown[2]->height(), 6);

    const QMKArtworkList back = pictures(*read(path));
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(back[0].data(), imageBytes(QStringLiteral("front.jpg")));
    EXPECT_EQ(back[1].data(), imageBytes(QStringLiteral("other.jpg")));
    EXPECT_EQ(back[2].size(), QSize(10, 6));
  }
}

}  // namespace
