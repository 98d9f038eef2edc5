#include <gtest/gtest.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <QFile>
#include <QTemporaryDir>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKOggAudioFile.h"
#include "tagmodel/QMKSaveError.h"

using namespace fmttest;

namespace {

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Codec {
  const char *file;
  int subType;
  const char *title;
  const char *artist;
  const char *track;
  const char *custom;  // "OGG CUSTOM", or null
};

const Codec kCodecs[] = {
    {"ogg/vorbis.ogg", QMKOggAudioFile::SubTypeVorbis, "Vorbis Title", "Vorbis Artist", "1",
     "vorbis custom"},
    {"ogg/flac.oga", QMKOggAudioFile::SubTypeFLAC, "Ogg FLAC Title", "Ogg FLAC Artist", "2",
     "flac custom"},
    {"ogg/speex.ogg", QMKOggAudioFile::SubTypeSpeex, "Speex Title", "Speex Artist", "3", nullptr},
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
    EXPECT_EQ(f->sampleRate(), 8000);
    EXPECT_EQ(f->duration(), 1);
    EXPECT_TRUE(pictures(*f).isEmpty());  // Ogg pictures are not read
  }
}

TEST(OggFile, OpusIsNotRecognised) {
  QTemporaryDir dir;
  auto f = read(qmktest::copyFixture(QStringLiteral("ogg/opus.ogg"), dir));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->eumFileSubType(), QMKOggAudioFile::SubTypeNone);
  EXPECT_EQ(f->tagType(), 0);
  EXPECT_TRUE(f->title().isNull());
  EXPECT_EQ(f->duration(), 0);
  EXPECT_EQ(f->sampleRate(), 0);

  QMKOggAudioFile probe;
  probe.setEumFileSubType(2);
  EXPECT_EQ(probe.getOggFileInstance(nullptr), nullptr);
  EXPECT_EQ(probe.eumFileSubType(), 0);
}

TEST(OggFile, SavesTheCommentOfEveryRecognisedCodec) {
  QTemporaryDir dir;
  for (const Codec &c : kCodecs) {
    SCOPED_TRACE(c.file);
    const QString path = qmktest::copyFixture(QString::fromLatin1(c.file), dir);
    auto f = read(path);
    f->setTitle(QStringLiteral("Saved Title ß"));
    f->setComposer(QStringLiteral("Composer"));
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
    if (auto skip = checkStillDecodes(qmktest::fixture(QString::fromLatin1(c.file)), path))
      std::printf("not checked: %s\n", qPrintable(*skip));
  }
}

TEST(OggFile, SavingKeepsThePictureField) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture(QStringLiteral("ogg/vorbis.ogg"), dir);
  auto f = read(path);
  f->setAlbumImg({image(QStringLiteral("back.png"))});  // not written to Ogg
  f->setStatus(QMKAudioFile::Modified);
  ASSERT_TRUE(f->saveNew(path));
  TagLib::Ogg::Vorbis::File view(QFile::encodeName(path).constData(), false);
  const auto stored = view.tag()->pictureList();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(QMKFormatSupport::toBytes(stored[0]->data()), imageBytes(QStringLiteral("front.jpg")));
}

TEST(OggFile, UnwritableContentIsAFailedSave) {
  QTemporaryDir dir;
  // Opus: no codec this class writes; a WAV file: no Ogg stream at all.
  for (const char *fixture : {"ogg/opus.ogg", "wav/notag.wav"}) {
    SCOPED_TRACE(fixture);
    const QString target =
        qmktest::copyFixture(QString::fromLatin1(fixture), dir, QStringLiteral("target.ogg"));
    auto f = read(qmktest::copyFixture(QStringLiteral("ogg/vorbis.ogg"), dir));
    f->setTitle(QStringLiteral("x"));
    f->setStatus(QMKAudioFile::Modified);
    QMKError error;
    EXPECT_FALSE(f->saveNew(target, &error));
    EXPECT_EQ(error.domain, QStringLiteral("save ogg file attribute failed..."));
    EXPECT_EQ(error.code, QMKSaveError::OpenFailedCode);
    EXPECT_EQ(f->status(), QMKAudioFile::SaveFailed);
    EXPECT_EQ(fileBytes(target), fileBytes(qmktest::fixture(QString::fromLatin1(fixture))));
    QFile::remove(target);
  }

  // A Vorbis file that refuses writes.
  const QString vorbis = qmktest::copyFixture(QStringLiteral("ogg/vorbis.ogg"), dir);
  auto v = read(vorbis);
  v->setTitle(QStringLiteral("x"));
  v->setStatus(QMKAudioFile::Modified);
  ReadOnlyFile lock(vorbis);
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
  EXPECT_FALSE(f->saveNew(path));
  EXPECT_EQ(fileBytes(path), fileBytes(qmktest::fixture(QStringLiteral("ogg/vorbis.ogg"))));
}

TEST(OggFile, ClearedTagsLeaveNoFieldButKeepThePicture) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture(QStringLiteral("ogg/vorbis.ogg"), dir);
  auto f = read(path);
  f->clearAllTags();
  ASSERT_TRUE(f->saveNew(path));
  TagLib::Ogg::Vorbis::File view(QFile::encodeName(path).constData(), false);
  EXPECT_TRUE(view.tag()->fieldListMap().isEmpty());
  EXPECT_EQ(view.tag()->pictureList().size(), 1u);
}

}  // namespace
