#include <gtest/gtest.h>

#include "editing/engine/VXFileNameToTagParser.h"
#include "platform/Localizer.h"

namespace {

using Rows = QList<VXFileNameTagObj>;

VXFileNameTagObj row(const char *name, const char *value) {
  return VXFileNameTagObj::itemWithName(QString::fromUtf8(name), QString::fromUtf8(value));
}

}  // namespace

TEST(FileNameToTag, ParsesAsTheStepsSay) {
  struct Case {
    QString fileName;
    QString pattern;
    Rows expected;
  };
  const QList<Case> cases = {
      {"03_Hello World.mp3", "Track,_,Title", {row("Track", "03"), row("Title", "Hello World")}},
      {"Abba - Arrival - 01 - Dancing Queen.flac",
       "Artist, - ,Album, - ,Track, - ,Title",
       {row("Artist", "Abba"), row("Album", "Arrival"), row("Track", "01"),
        row("Title", "Dancing Queen")}},
      // A separator that does not occur leaves the rest; the last tag takes it all.
      {"Hello.mp3", "Track,_,Title", {row("Title", "Hello")}},
      // Separators before the first tag are ignored.
      {"_Intro.mp3", "_,Title", {row("Title", "_Intro")}},
      // A tag followed by a tag gets no row.
      {"01 Song.mp3", "Track,Title", {row("Title", "01 Song")}},
      {"1-2-Song.mp3",
       "Track,-,-,Title",
       {row("Track", "1"), row("Track", "2"), row("Title", "Song")}},
      {"03_.mp3", "Track,_,Title", {row("Track", "03"), row("Title", "")}},
      // Only text fields are tags: the picture list is a separator like any other text.
      {"x AlbumImg y.mp3", "Title,AlbumImg,Album", {row("Title", "x "), row("Album", " y")}},
      // The palette's Year token fills the date.
      {"1999 - Song.mp3",
       Localizer::tr("token_Year") + ", - ,Title",
       {row("Date", "1999"), row("Title", "Song")}},
      {"no extension", "Title", {row("Title", "no extension")}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(VXFileNameToTagParser::getTagsObjWithFileName(c.fileName, c.pattern), c.expected)
        << c.fileName.toStdString() << " / " << c.pattern.toStdString();
}

TEST(FileNameToTag, ApplyingStoresUsableRowsAndMarksTheFile) {
  QMKAudioFile file;
  file.setFilePath(QStringLiteral("/m/1-2-Song.mp3"));
  file.setTitle(QStringLiteral("Old"));
  EXPECT_TRUE(VXFileNameToTagParser::updateAudioFile(file, QStringLiteral("Track,-,-,Title")));
  EXPECT_EQ(file.track(), QStringLiteral("2"));  // the later row wins
  EXPECT_EQ(file.title(), QStringLiteral("Song"));
  EXPECT_EQ(file.status(), QMKAudioFile::Modified);

  QMKAudioFile empty;
  empty.setFilePath(QStringLiteral("/m/03_.mp3"));
  empty.setTitle(QStringLiteral("Kept"));
  EXPECT_TRUE(VXFileNameToTagParser::updateAudioFile(empty, QStringLiteral("Track,_,Title")));
  EXPECT_EQ(empty.title(), QStringLiteral("Kept"));  // an empty value is not written
  EXPECT_EQ(empty.track(), QStringLiteral("03"));

  QMKAudioFile untouched;
  untouched.setFilePath(QStringLiteral("/m/x.mp3"));
  untouched.albumImg();
  EXPECT_FALSE(VXFileNameToTagParser::updateAudioFile(untouched, QStringLiteral("_,-")));
  EXPECT_EQ(untouched.status(), QMKAudioFile::AsOnDisk);
  EXPECT_FALSE(VXFileNameToTagParser::updateAudioFile(untouched, QStringLiteral("AlbumImg")));
  EXPECT_NE(untouched.dicReadInfo().artworkList(QMKField::AlbumImg), nullptr);
}
