#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>

#include "FormatTestSupport.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace fmttest;

namespace {

// Pictures of FLAC picture blocks and MP4 covers keep only their place in the file. When
// another object rewrites the file before they are asked for, a picture is looked for by
// its bytes, and one whose bytes are gone gives nothing rather than whatever now sits at
// its old place.
TEST(ContainerPictures, PicturesReadBeforeAnotherSaveAreFoundByTheirBytes) {
  // Each fixture starts with front.jpg and has back.png second.
  for (const char *fixture : {"flac/pictures.flac", "m4a/covers.m4a"}) {
    SCOPED_TRACE(fixture);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture(QString::fromLatin1(fixture), dir);
    auto reader = read(path);
    auto writer = read(path);
    const QMKArtworkList before = pictures(*reader);
    ASSERT_GE(before.size(), 2);
    ASSERT_EQ(before[1].format(), QByteArray("png"));

    // Saved with a new first picture and without the PNG: the JPEG moves to another place
    // byte for byte, the PNG is gone.
    writer->setAlbumImg({image(QStringLiteral("other.jpg")), pictures(*writer).first()});
    writer->setStatus(QMKAudioFile::Modified);
    ASSERT_TRUE(writer->saveNew(path));

    EXPECT_EQ(before[0].data(), imageBytes(QStringLiteral("front.jpg")));
    EXPECT_TRUE(before[1].data().isEmpty());
  }
}

// A save in place needs the bytes of every picture, and the writer has just read them from
// the file: they are not read a second time, and the saved pictures are still the same.
TEST(ContainerPictures, SavingInPlaceReadsThePicturesOnce) {
  for (const char *fixture : {"flac/pictures.flac", "m4a/covers.m4a"}) {
    SCOPED_TRACE(fixture);
    QTemporaryDir dir;
    const QString path = qmktest::copyFixture(QString::fromLatin1(fixture), dir);
    auto file = read(path);
    for (int round = 0; round < 2; ++round) {  // as read, then as written by the first save
      const quint64 fetches = QMKTagPictureSource::fetchCount();
      file->setStatus(QMKAudioFile::Modified);
      ASSERT_TRUE(file->saveNew(path));
      EXPECT_EQ(QMKTagPictureSource::fetchCount(), fetches);
    }
    EXPECT_EQ(pictures(*file).first().data(), imageBytes(QStringLiteral("front.jpg")));
    const QMKArtworkList again = pictures(*read(path));
    ASSERT_EQ(again.size(), pictures(*file).size());
    for (int i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].data(), pictures(*file)[i].data());
  }
}

}  // namespace
