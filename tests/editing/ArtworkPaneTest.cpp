/*
 * Tests the artwork pane shown in a real window inside an EditorTestHost, with a ScriptedPrompter
 * installed to answer file choosers. Each test edits through the pane (chooser add, drop, remove,
 * move, drag out, apply to all). Where a test saves, it calls serializeToAudioItem and then
 * saveNew. nativePictures then reads the saved file with TagLib, apart from the program's own
 * reader, to compare each picture's bytes, MIME type, description and picture type. TearDown
 * destroys the pane first, waits for background thumbnail work and drains events, and only then
 * checks that the prompter logged no errors and has no answers left unused.
 */
#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <memory>

#include "EditorTestHost.h"
#include "editing/VXApplyAllHelper.h"
#include "editing/VXArtworkGridModel.h"
#include "editing/VXArtworkGridView.h"
#include "editing/VXArtworkThumbnails.h"
#include "editing/VXArtworkViewController.h"
#include "platform/Localizer.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads a picture fixture from the images folder by name.
QByteArray imageBytes(const char *name) {
  return readAll(qmktest::fixture(QStringLiteral("images/") + QLatin1String(name)));
}

// A plain picture file of the given size and format, written into dir.
QString writeImage(const QTemporaryDir &dir, const QString &name, QSize size, QColor color,
                   const char *format) {
  // Writes a single-colour RGB32 picture. EXPECT rather than ASSERT lets the test go on and fail
  // later on the missing file.
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  const QString path = dir.filePath(name);
  EXPECT_TRUE(image.save(path, format));
  return path;
}

// QImageReader names the format from the bytes, not from a file name, and gives lower-case names
// such as "jpeg" or "png"; bytes that are no image give an empty name.
QByteArray sniff(const QByteArray &bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader(&buffer).format();
}

// A picture as the file stores it natively.
struct Native {
  // mime, description and type are left at "", empty and -1 for M4A covers, since their covr items
  // carry no description or type here.
  QByteArray mime;
  QByteArray bytes;
  QString description;
  int type = -1;
};

// Copies the TagLib buffer into a QByteArray of the same length.
QByteArray toQ(const TagLib::ByteVector &v) {
  return QByteArray(v.data(), qsizetype(v.size()));
}

// The pictures of an MP3, FLAC or M4A file, read with TagLib; blocks that hold no image are
// left out.
QList<Native> nativePictures(const QString &path) {
  // Picks the reader by extension: ".mp3" and ".flac" get their own readers, and any other path is
  // read as MP4. Each file is opened without reading audio properties.
  QList<Native> out;
  const QByteArray local = QFile::encodeName(path);
  if (path.endsWith(QLatin1String(".mp3"))) {
    TagLib::MPEG::File file(local.constData(), false);
    // An MP3 without an ID3v2 tag has no pictures to return.
    if (!file.hasID3v2Tag()) return out;
    for (TagLib::ID3v2::Frame *frame : file.ID3v2Tag()->frameList("APIC")) {
      // Every frame in the APIC list is handled as an attached-picture frame to reach its MIME
      // type, data, description and type.
      auto *apic = static_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
      out << Native{apic->mimeType().to8Bit(true).c_str(), toQ(apic->picture()),
                    QString::fromStdString(apic->description().to8Bit(true)), int(apic->type())};
    }
  } else if (path.endsWith(QLatin1String(".flac"))) {
    TagLib::FLAC::File file(local.constData(), false);
    for (TagLib::FLAC::Picture *p : file.pictureList())
      out << Native{p->mimeType().to8Bit(true).c_str(), toQ(p->data()),
                    QString::fromStdString(p->description().to8Bit(true)), int(p->type())};
  } else {
    TagLib::MP4::File file(local.constData(), false);
    if (file.tag() && file.tag()->contains("covr"))
      for (const TagLib::MP4::CoverArt &cover : file.tag()->item("covr").toCoverArtList()) {
        // Only JPEG and PNG covers get a real MIME type. "other" can never equal "image/" plus a
        // sniffed format, so such a cover fails the MIME check later.
        const QByteArray mime = cover.format() == TagLib::MP4::CoverArt::JPEG  ? "image/jpeg"
                                : cover.format() == TagLib::MP4::CoverArt::PNG ? "image/png"
                                                                               : "other";
        out << Native{mime, toQ(cover.data()), QString(), -1};
      }
  }
  // Blocks whose bytes QImageReader cannot recognise are dropped, so later counts and indexes
  // cover real pictures only.
  out.removeIf([](const Native &n) { return sniff(n.bytes).isEmpty(); });
  return out;
}

QList<QByteArray> bytesOf(const QList<Native> &pictures) {
  QList<QByteArray> out;
  for (const Native &n : pictures) out << n.bytes;
  return out;
}

}  // namespace

class ArtworkPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The ScopedPrompter installs prompter_ for as long as scoped_ lives; TearDown releases it
    // only after the pane is gone.
    scoped_ = std::make_unique<ScopedPrompter>(&prompter_);
    UserDefaults::standard().setBool(false, VXBaseTabItemViewCtl::ShowSaveAllTipKey);
    pane_ = std::make_unique<VXArtworkViewController>();
    pane_->setMainCtl(&host_);
    pane_->resize(600, 400);
    pane_->show();
  }
  void TearDown() override {
    // Order matters here. The pane goes first, then thumbnail jobs and queued events finish, so
    // nothing they post can reach the prompter after its error and answer checks.
    pane_.reset();
    VXArtworkThumbnails::waitForIdle();
    qmktest::drainEvents();
    scoped_.reset();
    EXPECT_EQ(prompter_.errors(), QStringList());
    EXPECT_EQ(prompter_.pendingAnswers(), 0);
  }

  QMKAudioFilePtr load(const QString &fixture, const QString &name = {}) {
    const QString path = qmktest::copyFixture(fixture, dir_, name);
    QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    EXPECT_TRUE(file);
    return file;
  }
  // Adds the file to the host list only once, selects it and loads it into the pane, the way the
  // window would show a file.
  void show(const QMKAudioFilePtr &file) {
    if (!host_.list.contains(file)) host_.list << file;
    host_.selected = file;
    pane_->flushWithAudioItem(file);
  }
  // Re-encodes each picture in the pane as PNG, so two lists compare by PNG encoding rather than
  // by the stored bytes.
  QList<QByteArray> paneBytes() const {
    QList<QByteArray> out;
    for (const MyImageObject &item : pane_->aryPhotos())
      out << item.image().encoded(QStringLiteral("png"));
    return out;
  }

  QTemporaryDir dir_;
  ScriptedPrompter prompter_;
  std::unique_ptr<ScopedPrompter> scoped_;
  EditorTestHost host_;
  std::unique_ptr<VXArtworkViewController> pane_;
};

// Add (chooser and drop), remove and reorder, then a save: the pictures left alone keep
// their bytes and their native entries; the added ones are JPEG with a matching MIME type.
TEST_F(ArtworkPaneTest, EditsRoundTripThroughASaveKeepingUntouchedPictures) {
  // original lists the picture bytes in the order TagLib reads them from the fixture.
  struct Case {
    const char *fixture;
    QList<QByteArray> original;  // the pictures as read, in order
  };
  const QByteArray front = imageBytes("front.jpg"), back = imageBytes("back.png"),
                   other = imageBytes("other.jpg");
  const QList<Case> cases = {
      {"mp3/id3v24.mp3", {front, back}},
      {"flac/pictures.flac", {front, back, other}},
      {"m4a/covers.m4a", {front, back}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    QMKAudioFilePtr file = load(QString::fromLatin1(c.fixture));
    const QString path = file->filePath();
    const QList<Native> before = nativePictures(path);
    ASSERT_EQ(bytesOf(before), c.original);
    show(file);
    ASSERT_EQ(pane_->aryPhotos().size(), c.original.size());

    // A chooser pick in capitals and a file that is no picture: only the picture comes in.
    // (Added pictures differ from the file's own: the writer tells pictures by their bytes.)
    const QByteArray cover = readAll(writeImage(dir_, "COVER.JPG", {12, 12}, Qt::yellow, "JPEG"));
    QFile notes(dir_.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    prompter_.answerOpenFiles({dir_.filePath("COVER.JPG"), dir_.filePath("notes.txt")});
    // Segment 0 opens the chooser. Its one prompt must allow the "jpeg" extension and show the
    // TipAddCoverImg text, and of the two answered paths only COVER.JPG becomes a picture.
    pane_->bottomSegmentDown(0);
    ASSERT_EQ(prompter_.prompts().size(), 1);
    EXPECT_TRUE(prompter_.prompts().first().chooser.allowedExtensions.contains("jpeg"));
    EXPECT_EQ(prompter_.prompts().first().chooser.message,
              Localizer::tr(QStringLiteral("TipAddCoverImg")));
    prompter_.clear();
    // A dropped PNG goes in front of it.
    writeImage(dir_, "new.png", {16, 16}, Qt::magenta, "PNG");
    // The drop goes to the front, giving new.png, COVER.JPG and then the file's own pictures, two
    // more than before.
    ASSERT_TRUE(pane_->performDragOperation({dir_.filePath("new.png")}));
    ASSERT_EQ(pane_->aryPhotos().size(), c.original.size() + 2);
    // The file's own PNG goes (index 3: new.png, COVER.JPG, front, back), the dropped one
    // moves to the end.
    pane_->selectRows({3});
    pane_->removeAlbumImgDown();
    // A destination equal to the list size puts the block last, so the list ends as COVER.JPG, the
    // kept originals, new.png.
    ASSERT_TRUE(pane_->moveItemsAtIndexes({0}, int(pane_->aryPhotos().size())));
    EXPECT_EQ(file->status(), QMKAudioFile::Modified);

    pane_->serializeToAudioItem();
    ASSERT_TRUE(file->saveNew(path));

    // kept holds the originals without back.png, in their original order; they should sit between
    // the cover and the moved PNG.
    QList<QByteArray> kept = c.original;
    kept.removeOne(back);
    const QList<Native> after = nativePictures(path);
    ASSERT_EQ(after.size(), kept.size() + 2);
    EXPECT_EQ(after.first().bytes, cover);
    for (int i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(after[i + 1].bytes, kept[i]) << i;
      // The native entry itself is the one read (type, description, MIME type).
      for (const Native &old : before) {
        if (old.bytes != kept[i]) continue;
        EXPECT_EQ(after[i + 1].mime, old.mime);
        EXPECT_EQ(after[i + 1].description, old.description);
        EXPECT_EQ(after[i + 1].type, old.type);
      }
    }
    // The PNG was encoded as JPEG; every MIME type matches its bytes.
    EXPECT_EQ(sniff(after.last().bytes), QByteArray("jpeg"));
    // Each saved MIME type must equal "image/" plus the sniffed format, so no PNG or JPEG is
    // labelled as the other.
    for (const Native &n : after)
      EXPECT_EQ(n.mime, "image/" + sniff(n.bytes)) << n.description.toStdString();

    // The file reads back with the same list.
    QMKAudioFilePtr again = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    ASSERT_EQ(again->albumImg().size(), after.size());
    EXPECT_EQ(again->albumImg().first().data(), cover);
  }
}

// Selecting both covers enables Remove. Removing them sets the status to the no_artwork text, and
// after a save neither TagLib nor the program's reader finds any picture.
TEST_F(ArtworkPaneTest, RemovingEveryPictureSavesAnEmptyList) {
  QMKAudioFilePtr file = load(QStringLiteral("m4a/covers.m4a"));
  show(file);
  pane_->selectRows({0, 1});
  EXPECT_TRUE(pane_->removeButton()->isEnabled());
  pane_->removeAlbumImgDown();
  EXPECT_EQ(pane_->statusLabel()->text(), Localizer::tr(QStringLiteral("no_artwork")));
  pane_->serializeToAudioItem();
  ASSERT_TRUE(file->saveNew(file->filePath()));
  EXPECT_TRUE(nativePictures(file->filePath()).isEmpty());
  EXPECT_TRUE(
      QMKAudioFileMgr::createAudioFileWithPath(file->filePath(), true)->albumImg().isEmpty());
}

// Each dropped picture goes to the front, so the drop order wide, tall, junk, small comes out as
// small, tall, wide, followed by the file's two pictures, with junk skipped.
TEST_F(ArtworkPaneTest, DroppedPicturesAreFittedAndGoFirstInReverseOrder) {
  QMKAudioFilePtr file = load(QStringLiteral("mp3/id3v24.mp3"));
  show(file);
  const QString wide = writeImage(dir_, "wide.jpg", {3000, 2000}, Qt::red, "JPEG");
  const QString tall = writeImage(dir_, "tall.png", {1000, 1280}, Qt::green, "PNG");
  const QString small = writeImage(dir_, "small.jpg", {10, 10}, Qt::blue, "JPEG");
  const QString junk = dir_.filePath("junk.jpg");
  QFile f(junk);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("no picture");
  f.close();

  ASSERT_TRUE(pane_->performDragOperation({wide, tall, junk, small}));
  const QList<MyImageObject> &items = pane_->aryPhotos();
  ASSERT_EQ(items.size(), 5);  // junk skipped, two pictures of the file after
  EXPECT_EQ(items[0].image().size(), QSize(10, 10));
  EXPECT_EQ(items[1].image().size(), QSize(1000, 1280));
  // tall (1000×1280) already fits the bound, so its original PNG bytes are kept.
  EXPECT_EQ(items[1].image().data(), readAll(tall));  // not scaled: the bytes as they were
  // wide is scaled to fit: 3000×2000 by 1280/3000 gives 1280×853.33, stored as 1280×853.
  EXPECT_EQ(items[2].image().size(), QSize(1280, 853));
  // The identifier of a dropped picture starts with its source path followed by "_".
  EXPECT_TRUE(items[0].imageIdentifier().startsWith(small + "_"));
  EXPECT_EQ(items[3].image().data(), imageBytes("front.jpg"));
  EXPECT_EQ(pane_->statusLabel()->text(), Localizer::format(Localizer::tr("n_artwork"), 5));

  // A drop of nothing usable still marks the file modified.
  file->setStatus(QMKAudioFile::AsOnDisk);
  ASSERT_TRUE(pane_->performDragOperation({junk}));
  EXPECT_EQ(file->status(), QMKAudioFile::Modified);
  EXPECT_EQ(pane_->aryPhotos().size(), 5);
}

// Each case lists the rows to move, the destination as an index into the original order, and the
// expected order given as original indexes.
TEST_F(ArtworkPaneTest, MovesPutTheBlockBeforeTheDestination) {
  struct Case {
    QList<int> rows;
    int to;
    QList<int> expected;  // original indexes in the new order
  };
  // {0,1} to 3 puts the block before item 3. {4} to 0 moves it to the front. {1,3} to 5 puts the
  // block at the end. {2} to 2 leaves the order unchanged.
  const QList<Case> cases = {
      {{0, 1}, 3, {2, 0, 1, 3, 4}},
      {{4}, 0, {4, 0, 1, 2, 3}},
      {{1, 3}, 5, {0, 2, 4, 1, 3}},
      {{2}, 2, {0, 1, 2, 3, 4}},
  };
  for (const Case &c : cases) {
    // Each case starts from a new copy under the same name, and the copy is deleted at the end of
    // the case.
    QMKAudioFilePtr file = load(QStringLiteral("mp3/notag.mp3"), QStringLiteral("m.mp3"));
    QMKArtworkList five;
    for (int i = 0; i < 5; ++i) {
      QImage image(4, 4, QImage::Format_RGB32);
      // The reds 0, 40, 80, 120 and 160 keep the five pictures distinct, so indexOf can tell each
      // one's original position.
      image.fill(QColor(i * 40, 0, 0));
      five << Artwork::fromImage(image);
    }
    file->setAlbumImg(five);
    show(file);
    ASSERT_TRUE(pane_->moveItemsAtIndexes(c.rows, c.to));
    QList<int> order;
    for (const MyImageObject &item : pane_->aryPhotos()) order << int(five.indexOf(item.image()));
    EXPECT_EQ(order, c.expected);
    QFile::remove(file->filePath());
  }
}

// Dragged-out pictures are JPEG files in a folder of the user's own; an unchanged JPEG is
// handed out byte for byte.
TEST_F(ArtworkPaneTest, DragOutWritesJpegFilesIntoAPrivateFolder) {
  // The indexes are passed as {1,0}, yet the files are named by picture index and listed in
  // ascending order: _0 is the fixture's front.jpg byte for byte, and _1 is back re-encoded as a
  // 16×16 JPEG.
  QMKAudioFilePtr file = load(QStringLiteral("mp3/id3v24.mp3"), QStringLiteral("Song.mp3"));
  show(file);
  QMimeData mime;
  ASSERT_EQ(pane_->writeItemsAtIndexes({1, 0}, &mime), 2);
  const QString folder = pane_->dragOutFolder();
  ASSERT_EQ(mime.urls().size(), 2);
  EXPECT_EQ(mime.urls()[0].toLocalFile(), folder + "/Song.mp3_0.jpg");
  EXPECT_EQ(mime.urls()[1].toLocalFile(), folder + "/Song.mp3_1.jpg");
  // The folder must not be the temporary directory itself, and it must grant no group or other
  // permission bits.
  EXPECT_NE(QDir(folder).absolutePath(), QDir(QDir::tempPath()).absolutePath());
  EXPECT_EQ(
      QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
      QFile::Permissions());

  EXPECT_EQ(readAll(folder + "/Song.mp3_0.jpg"), imageBytes("front.jpg"));
  QImageReader reader(folder + "/Song.mp3_1.jpg");
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  EXPECT_EQ(reader.read().size(), QSize(16, 16));
}

// Apply to all gives no records until its box is clicked. After the click, b and c get a's two
// pictures with front.jpg first, and both are flagged as re-encoded.
TEST_F(ArtworkPaneTest, ApplyToAllRecordsAndTheSerializeRule) {
  QMKAudioFilePtr a = load(QStringLiteral("mp3/id3v24.mp3"), QStringLiteral("a.mp3"));
  QMKAudioFilePtr b = load(QStringLiteral("mp3/notag.mp3"), QStringLiteral("b.mp3"));
  QMKAudioFilePtr c = load(QStringLiteral("m4a/covers.m4a"), QStringLiteral("c.m4a"));
  host_.list = {a, b, c};
  show(a);
  EXPECT_TRUE(pane_->getApplyAllItems().isEmpty());
  pane_->applyAllChk()->click();
  VXApplyAllHelper::applyItems(pane_->getApplyAllItems(), host_.list);
  for (const auto &f : {b, c}) {
    ASSERT_EQ(f->albumImg().size(), 2);
    EXPECT_EQ(f->albumImg().first().data(), imageBytes("front.jpg"));
    EXPECT_TRUE(f->encodingChanged());
  }

  // An empty list gives every file an empty list; no list at all removes the key.
  b->setAlbumImg({});
  show(b);
  EXPECT_FALSE(pane_->applyAllChk()->isChecked());  // unchecked whenever a file is shown
  pane_->applyAllChk()->click();
  VXApplyAllHelper::applyItems(pane_->getApplyAllItems(), host_.list);
  EXPECT_TRUE(a->dicReadInfo().artworkList(QMKField::AlbumImg));
  EXPECT_TRUE(a->albumImg().isEmpty());
  b->dicReadInfo().remove(QMKField::AlbumImg);
  VXApplyAllHelper::applyItems(pane_->getApplyAllItems(), host_.list);
  for (const auto &f : {a, b, c}) EXPECT_FALSE(f->dicReadInfo().artworkList(QMKField::AlbumImg));
  // After a save the box is unchecked.
  pane_->somethingAfterSave();
  EXPECT_FALSE(pane_->applyAllChk()->isChecked());

  // A list changed elsewhere while shown is not overwritten by a pane that changed nothing,
  // even when the file is modified.
  show(c);
  c->setAlbumImg({});
  c->setStatus(QMKAudioFile::Modified);
  pane_->serializeToAudioItem();
  EXPECT_TRUE(c->albumImg().isEmpty());
}

TEST_F(ArtworkPaneTest, ControlsFollowTheFileAndTheSelection) {
  // With no file shown, the checkbox and Add are disabled, the status reads no_artwork, and drops
  // are refused.
  show(nullptr);
  EXPECT_FALSE(pane_->applyAllChk()->isEnabled());
  EXPECT_FALSE(pane_->addButton()->isEnabled());
  EXPECT_EQ(pane_->statusLabel()->text(), Localizer::tr(QStringLiteral("no_artwork")));
  EXPECT_FALSE(pane_->performDragOperation({qmktest::fixture(QStringLiteral("images/front.jpg"))}));

  // The FLAC fixture holds three pictures. Remove becomes enabled only once a row is selected.
  QMKAudioFilePtr file = load(QStringLiteral("flac/pictures.flac"));
  show(file);
  EXPECT_TRUE(pane_->applyAllChk()->isEnabled());
  EXPECT_TRUE(pane_->addButton()->isEnabled());
  EXPECT_FALSE(pane_->removeButton()->isEnabled());
  EXPECT_EQ(pane_->statusLabel()->text(), Localizer::format(Localizer::tr("n_artwork"), 3));
  pane_->selectRows({1});
  EXPECT_TRUE(pane_->removeButton()->isEnabled());
  // Nothing selected: Remove does nothing.
  pane_->selectRows({});
  // The status is reset first, so a Remove with nothing selected must leave both the list and the
  // status untouched.
  file->setStatus(QMKAudioFile::AsOnDisk);
  pane_->removeAlbumImgDown();
  EXPECT_EQ(pane_->aryPhotos().size(), 3);
  EXPECT_EQ(file->status(), QMKAudioFile::AsOnDisk);
}

// Thumbnails come from the background, fitted to the zoom, and belong to the file shown.
TEST_F(ArtworkPaneTest, ThumbnailsAreMadeForTheShownFileOnly) {
  // A 3000×2000 picture gives a 3:2 ratio, which makes the fitted thumbnail sizes easy to work
  // out.
  QMKAudioFilePtr file = load(QStringLiteral("mp3/notag.mp3"), QStringLiteral("big.mp3"));
  QImage big(3000, 2000, QImage::Format_RGB32);
  big.fill(Qt::darkCyan);
  file->setAlbumImg({Artwork::fromImage(big)});
  show(file);
  VXArtworkGridModel *model = pane_->gridModel();
  const QModelIndex first = model->index(0);
  // The first request for the decoration starts background work, and the thumbnail is read only
  // once the cache holds it.
  model->data(first, Qt::DecorationRole);
  ASSERT_TRUE(qmktest::waitUntil([&] { return model->cachedThumbnailCount() == 1; }));
  const QPixmap thumb = model->data(first, Qt::DecorationRole).value<QPixmap>();
  // The picture is fitted to a 120-wide bound: 3000×2000 becomes 120×80.
  EXPECT_EQ(thumb.size(), QSize(120, 80));

  show(load(QStringLiteral("mp3/id3v24.mp3")));
  // Showing another file empties the cache, so thumbnails of the previous file are never kept.
  EXPECT_EQ(model->cachedThumbnailCount(), 0);
  // Fitting 3000×2000 into 64×64 gives 64 × 2000/3000 = 42.67 in height, which becomes 43.
  EXPECT_EQ(VXArtworkThumbnails::make(Artwork::fromImage(big), {64, 64}).size(), QSize(64, 43));
}

// The grid's own events: files dropped from a file manager come in, Delete removes.
TEST_F(ArtworkPaneTest, GridTakesDroppedFilesAndTheDeleteKey) {
  // The events go straight to the grid's viewport, so this covers the grid's own drag-and-drop and
  // key handling rather than the pane's methods.
  QMKAudioFilePtr file = load(QStringLiteral("mp3/id3v24.mp3"));
  show(file);
  VXArtworkGridView *grid = pane_->imgBrowser();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(writeImage(dir_, "drop.png", {20, 10}, Qt::red, "PNG"))});
  const QPoint at = grid->viewport()->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &enter);
  // A file URL is accepted on drag enter, with copy as the drop action.
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &drop);
  // The dropped 20×10 picture goes in front of the file's two pictures.
  ASSERT_EQ(pane_->aryPhotos().size(), 3);
  EXPECT_EQ(pane_->aryPhotos().first().image().size(), QSize(20, 10));

  // Something that is no file is refused.
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &refused);
  EXPECT_FALSE(refused.isAccepted());

  // From drop.png, front and back, rows 0 and 2 are removed with Delete, which leaves only
  // front.jpg.
  pane_->selectRows({0, 2});
  QTest::keyClick(grid, Qt::Key_Delete);
  ASSERT_EQ(pane_->aryPhotos().size(), 1);
  EXPECT_EQ(pane_->aryPhotos().first().image().data(), imageBytes("front.jpg"));
}
