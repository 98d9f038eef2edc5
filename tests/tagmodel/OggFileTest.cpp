/*
 * Tests Ogg files of the four recognised codecs (Vorbis, FLAC, Speex and Opus) as read and saved
 * through QMKOggAudioFile. The kCodecs table drives per-codec loops. Each case copies its fixture,
 * reads it with read, edits it, saves with saveNew, and reads it back through the model. Some
 * tests also open the file directly through QMKOggCodec::open and commentOf, so the native comment
 * fields and METADATA_BLOCK_PICTURE pictures can be compared exactly. checkStillDecodes returns a
 * reason when it cannot check decoding, and that reason is printed instead of failing the test.
 */
#include <gtest/gtest.h>
#include <taglib/flacpicture.h>
#include <taglib/oggfile.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <QFile>
#include <QTemporaryDir>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKOggAudioFile.h"
#include "tagmodel/QMKOggCodec.h"
#include "tagmodel/QMKSaveError.h"

using namespace fmttest;

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The values a fixture is expected to read with: its subtype, fields, sample rate and number of
// embedded pictures.
struct Codec {
  const char *file;
  int subType;
  const char *title;
  const char *artist;
  const char *track;
  // A null custom value becomes a null QString, which equals what value() returns for an absent
  // key.
  const char *custom;  // "OGG CUSTOM", or null
  int sampleRate;
  int pictures;
};

const Codec kCodecs[] = {
    {"ogg/vorbis.ogg", QMKOggAudioFile::SubTypeVorbis, "Vorbis Title", "Vorbis Artist", "1",
     "vorbis custom", 8000, 1},
    {"ogg/flac.oga", QMKOggAudioFile::SubTypeFLAC, "Ogg FLAC Title", "Ogg FLAC Artist", "2",
     "flac custom", 8000, 0},
    {"ogg/speex.ogg", QMKOggAudioFile::SubTypeSpeex, "Speex Title", "Speex Artist", "3", nullptr,
     8000, 0},
    {"ogg/opus.ogg", QMKOggAudioFile::SubTypeOpus, "Opus Title", "Opus Artist", "4", nullptr, 48000,
     0},
};

TEST(OggFile, DetectsTheCodecAndReadsItsComment) {
  QTemporaryDir dir;
  for (const Codec &c : kCodecs) {
    SCOPED_TRACE(c.file);
    auto f = read(qmktest::copyFixture(QString::fromLatin1(c.file), dir));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->eumFileType(), QMKAudioFile::Ogg);
    EXPECT_EQ(f->eumFileSubType(), c.subType);
    EXPECT_EQ(f->tagType(), 16);
    EXPECT_EQ(f->title(), QString::fromLatin1(c.title));
    EXPECT_EQ(f->artist(), QString::fromLatin1(c.artist));
    EXPECT_EQ(f->album(), QStringLiteral("Ogg Album"));
    EXPECT_EQ(f->track(), QString::fromLatin1(c.track));
    EXPECT_EQ(f->dicCustomTags().value(QStringLiteral("OGG CUSTOM")),
              QString::fromLatin1(c.custom));
    EXPECT_EQ(f->sampleRate(), c.sampleRate);
    EXPECT_EQ(f->duration(), 1);
    // pictures is called again below, so its size is asserted first to guard the index.
    ASSERT_EQ(pictures(*f).size(), c.pictures);
    if (c.pictures) {
      EXPECT_EQ(pictures(*f)[0].data(), imageBytes(QStringLiteral("front.jpg")));
    }
  }
}

// An Ogg stream of a codec no reader knows: its header packets are not Vorbis's any more.
QString unknownCodec(const QTemporaryDir &dir) {
  // Works on a copy named unknown.ogg, so the vorbis.ogg fixture copy in the same directory stays
  // intact.
  const QString path =
      qmktest::copyFixture(QStringLiteral("ogg/vorbis.ogg"), dir, QStringLiteral("unknown.ogg"));
  QFile f(path);
  // If the copy cannot be opened, the path to the unmodified copy is returned.
  if (!f.open(QIODevice::ReadWrite)) return path;
  QByteArray bytes = f.readAll();
  // 0x01, 0x03 and 0x05 are the identification, comment and setup header packet types, each
  // followed by the word vorbis.
  for (const char kind : {'\x01', '\x03', '\x05'}) {
    const qsizetype at = bytes.indexOf(QByteArray(1, kind) + "vorbis");
    // Only the first match of each header is changed: its 'v' becomes 'z', so "\x01vorbis" reads
    // "\x01zorbis". The length is unchanged, so writing from offset 0 overwrites the file without
    // resizing it.
    if (at >= 0) bytes[at + 1] = 'z';
  }
  f.seek(0);
  f.write(bytes);
  return path;
}

TEST(OggFile, AnUnknownCodecIsNotRecognised) {
  QTemporaryDir dir;
  auto f = read(unknownCodec(dir));
  ASSERT_TRUE(f);
  // The file still reads, but as no subtype, with no tags and no audio properties.
  EXPECT_EQ(f->eumFileSubType(), QMKOggAudioFile::SubTypeNone);
  EXPECT_EQ(f->tagType(), 0);
  EXPECT_TRUE(f->title().isNull());
  EXPECT_EQ(f->duration(), 0);
  EXPECT_EQ(f->sampleRate(), 0);

  QMKOggAudioFile probe;
  // A subtype set by hand is reset to 0 when getOggFileInstance is given no stream and returns
  // nullptr.
  probe.setEumFileSubType(2);
  EXPECT_EQ(probe.getOggFileInstance(nullptr), nullptr);
  EXPECT_EQ(probe.eumFileSubType(), 0);
}

TEST(OggFile, OpusFilesAreOggFiles) {
  QTemporaryDir dir;
  // The upper-case .OPUS extension must still be taken for an Ogg file.
  const QString path =
      qmktest::copyFixture(QStringLiteral("ogg/opus.ogg"), dir, QStringLiteral("Song.OPUS"));
  auto f = read(path);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->eumFileType(), QMKAudioFile::Ogg);
  EXPECT_EQ(f->fileKind(), QStringLiteral("Ogg Audio File"));
  EXPECT_EQ(f->eumFileSubType(), QMKOggAudioFile::SubTypeOpus);
  EXPECT_EQ(f->title(), QStringLiteral("Opus Title"));
}

// An Opus file as other taggers leave it: the composer in PERFORMER, two pictures, a
// field no map knows. A save of one field keeps the rest; a new composer migrates.
TEST(OggFile, AnOpusFileRoundTrips) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture(QStringLiteral("ogg/tagged.opus"), dir);
  auto f = read(path);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->eumFileSubType(), QMKOggAudioFile::SubTypeOpus);
  EXPECT_EQ(f->sampleRate(), 48000);
  EXPECT_EQ(f->duration(), 1);
  EXPECT_EQ(f->title(), QStringLiteral("Opus Tagged Title"));
  EXPECT_EQ(f->artist(), QStringLiteral("First Opus Artist Second Opus Artist"));
  EXPECT_EQ(f->track(), QStringLiteral("7/9"));
  EXPECT_EQ(f->composer(), QStringLiteral("Old Layout Composer"));
  EXPECT_EQ(f->dicCustomTags(),
            (QMKCustomTags{{QStringLiteral("OPUS CUSTOM"), QStringLiteral("opus custom")}}));
  const QMKArtworkList images = pictures(*f);
  ASSERT_EQ(images.size(), 2);
  EXPECT_EQ(images[0].data(), imageBytes(QStringLiteral("front.jpg")));
  EXPECT_EQ(images[1].data(), imageBytes(QStringLiteral("back.png")));

  // Opens the file read-only with TagLib and returns every native comment field together with a
  // description of each picture, or an empty list when no comment is found. Comparing two
  // snapshots shows exactly which fields a save changed.
  const auto nativeView = [&] {
    TagLib::FileStream stream(QFile::encodeName(path).constData(), true);
    int subType = 0;
    const auto file = QMKOggCodec::open(&stream, &subType);
    auto *comment = QMKOggCodec::commentOf(file.get());
    return std::make_pair(xiphFields(comment),
                          comment ? pictureStructures(comment->pictureList()) : QStringList());
  };
  const auto before = nativeView();

  f->setTitle(QStringLiteral("Opus Edited"));
  f->setStatus(QMKAudioFile::Modified);
  QMKError error;
  ASSERT_TRUE(f->saveNew(path, &error)) << error.message.toStdString();
  auto expected = before;
  // Only TITLE may differ after saving the title. PERFORMER, both pictures and the unknown field
  // must come back untouched.
  expected.first[QStringLiteral("TITLE")] = QStringList{QStringLiteral("Opus Edited")};
  EXPECT_EQ(nativeView(), expected);

  // A new composer is written as COMPOSER and the old PERFORMER field is removed, while the
  // pictures stay as they were.
  f->setComposer(QStringLiteral("New Composer"));
  f->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(f->saveNew(path, &error)) << error.message.toStdString();
  const auto migrated = nativeView();
  EXPECT_EQ(migrated.first.value(QStringLiteral("COMPOSER")),
            QStringList{QStringLiteral("New Composer")});
  EXPECT_FALSE(migrated.first.contains(QStringLiteral("PERFORMER")));
  EXPECT_EQ(migrated.second, before.second);

  auto back = read(path);
  EXPECT_EQ(back->title(), QStringLiteral("Opus Edited"));
  EXPECT_EQ(back->composer(), QStringLiteral("New Composer"));
  EXPECT_EQ(back->duration(), 1);
  // Decoding is compared with the untouched fixture. When it cannot be checked, the reason is
  // printed and the test goes on.
  if (auto skip = checkStillDecodes(qmktest::fixture(QStringLiteral("ogg/tagged.opus")), path))
    std::printf("not checked: %s\n", qPrintable(*skip));
}

TEST(OggFile, SavesTheCommentOfEveryRecognisedCodec) {
  QTemporaryDir dir;
  for (const Codec &c : kCodecs) {
    SCOPED_TRACE(c.file);
    const QString path = qmktest::copyFixture(QString::fromLatin1(c.file), dir);
    auto f = read(path);
    // The non-ASCII character checks that the text survives the round trip unchanged.
    f->setTitle(QStringLiteral("Saved Title ß"));
    f->setComposer(QStringLiteral("Composer"));
    // The Artist key is removed instead of set to empty, and the field must vanish from the file,
    // so artist() reads back as a null string.
    f->dicReadInfo().remove(QStringLiteral("Artist"));  // absent: the field goes
    f->dicCustomTags()[QStringLiteral("ADDED")] = QStringLiteral("new");
    f->setStatus(QMKAudioFile::Modified);
    QMKError error;
    ASSERT_TRUE(f->saveNew(path, &error)) << error.domain.toStdString();

    auto back = read(path);
    EXPECT_EQ(back->eumFileSubType(), c.subType);
    EXPECT_EQ(back->title(), QStringLiteral("Saved Title ß"));
    EXPECT_EQ(back->composer(), QStringLiteral("Composer"));
    EXPECT_TRUE(back->artist().isNull());
    EXPECT_EQ(back->dicCustomTags().value(QStringLiteral("ADDED")), QStringLiteral("new"));
    EXPECT_EQ(back->duration(), 1);
    if (auto skip = checkStillDecodes(qmktest::fixture(QString::fromLatin1(c.file)), path))
      std::printf("not checked: %s\n", qPrintable(*skip));
  }
}

// Pictures are METADATA_BLOCK_PICTURE fields, as other programs write and read them: a
// new picture reaches the file, an unchanged one stays byte for byte, and the file reads
// back with both.
TEST(OggFile, PicturesRoundTripAsPictureFields) {
  QTemporaryDir dir;
  for (const Codec &c : kCodecs) {
    SCOPED_TRACE(c.file);
    const QString path = qmktest::copyFixture(QString::fromLatin1(c.file), dir);
    auto f = read(path);
    QMKArtworkList images = pictures(*f);
    // The new picture goes last, after any the fixture already holds, so it is expected at the
    // back of the stored list.
    images.append(image(QStringLiteral("other.jpg")));
    f->setAlbumImg(images);
    f->setStatus(QMKAudioFile::Modified);
    QMKError error;
    ASSERT_TRUE(f->saveNew(path, &error)) << error.message.toStdString();

    TagLib::FileStream stream(QFile::encodeName(path).constData(), true);
    int subType = 0;
    const auto file = QMKOggCodec::open(&stream, &subType);
    const auto *comment = QMKOggCodec::commentOf(file.get());
    ASSERT_TRUE(comment);
    // The raw bytes must contain the field name, which shows pictures are stored as comment
    // fields.
    EXPECT_TRUE(fileBytes(path).contains("METADATA_BLOCK_PICTURE="));
    // pictureList is not a const member, hence the cast on the read-only comment.
    const auto stored = const_cast<TagLib::Ogg::XiphComment *>(comment)->pictureList();
    ASSERT_EQ(int(stored.size()), c.pictures + 1);
    const TagLib::FLAC::Picture *added = stored.back();
    EXPECT_EQ(added->type(), TagLib::FLAC::Picture::FrontCover);
    EXPECT_EQ(added->mimeType(), "image/jpeg");
    EXPECT_EQ(QMKFormatSupport::toBytes(added->data()), imageBytes(QStringLiteral("other.jpg")));
    if (c.pictures) {
      EXPECT_EQ(QMKFormatSupport::toBytes(stored.front()->data()),
                imageBytes(QStringLiteral("front.jpg")));
    }

    const QMKArtworkList back = pictures(*read(path));
    ASSERT_EQ(back.size(), c.pictures + 1);
    EXPECT_EQ(back.last().data(), imageBytes(QStringLiteral("other.jpg")));
    // The in-memory model must also hold the new picture last after saving.
    EXPECT_EQ(pictures(*f).last().data(), imageBytes(QStringLiteral("other.jpg")));
    if (auto skip = checkStillDecodes(qmktest::fixture(QString::fromLatin1(c.file)), path))
      std::printf("not checked: %s\n", qPrintable(*skip));
  }
}

TEST(OggFile, UnwritableContentIsAFailedSave) {
  QTemporaryDir dir;
  // An unknown codec, and a WAV file: no Ogg stream at all.
  for (const QString &source :
       {unknownCodec(dir), qmktest::fixture(QStringLiteral("wav/notag.wav"))}) {
    SCOPED_TRACE(source.toStdString());
    // The file is read from a separate vorbis.ogg copy and saved onto target, whose content is not
    // an Ogg stream of a known codec.
    const QString target = dir.filePath(QStringLiteral("target.ogg"));
    ASSERT_TRUE(QFile::copy(source, target));
    auto f = read(qmktest::copyFixture(QStringLiteral("ogg/vorbis.ogg"), dir));
    f->setTitle(QStringLiteral("x"));
    f->setStatus(QMKAudioFile::Modified);
    QMKError error;
    EXPECT_FALSE(f->saveNew(target, &error));
    EXPECT_EQ(error.domain, QStringLiteral("save ogg file attribute failed..."));
    EXPECT_EQ(error.code, QMKSaveError::OpenFailedCode);
    EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
    // A refused save must leave target exactly as copied from its source.
    EXPECT_EQ(fileBytes(target), fileBytes(source));
    // Removing target is needed because QFile::copy fails when the destination exists, and the
    // next iteration copies to the same name.
    QFile::remove(target);
  }

  // A Vorbis file that refuses writes.
  const QString vorbis = qmktest::copyFixture(QStringLiteral("ogg/vorbis.ogg"), dir);
  auto v = read(vorbis);
  v->setTitle(QStringLiteral("x"));
  v->setStatus(QMKAudioFile::Modified);
  ReadOnlyFile lock(vorbis);
  // Where the current user can still write a read-only file, the check cannot run and the test is
  // skipped.
  if (!lock.refusesWrites()) GTEST_SKIP() << "cannot make a file read-only here";
  QMKError error;
  EXPECT_FALSE(v->saveNew(vorbis, &error));
  expectRefusedWrite(error);
  EXPECT_EQ(v->status(), QMKAudioFile::SaveFailed);
}

TEST(OggFile, UnmodifiedFileIsNotWritten) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture(QStringLiteral("ogg/vorbis.ogg"), dir);
  auto f = read(path);
  // With no modification saveNew returns false, and the file stays identical to the fixture.
  EXPECT_FALSE(f->saveNew(path));
  EXPECT_EQ(fileBytes(path), fileBytes(qmktest::fixture(QStringLiteral("ogg/vorbis.ogg"))));
}

TEST(OggFile, ClearedTagsLeaveNoFieldOrPicture) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture(QStringLiteral("ogg/vorbis.ogg"), dir);
  auto f = read(path);
  // clearAllTags alone makes the save write, without setting Modified.
  f->clearAllTags();
  ASSERT_TRUE(f->saveNew(path));
  // The second argument skips reading audio properties, since only the comment is inspected.
  TagLib::Ogg::Vorbis::File view(QFile::encodeName(path).constData(), false);
  EXPECT_TRUE(view.tag()->fieldListMap().isEmpty());
  EXPECT_TRUE(view.tag()->pictureList().isEmpty());
}

}  // namespace
