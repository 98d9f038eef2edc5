/*
 * Tests GlobalFun helpers: time strings from seconds, unique file paths, folder creation,
 * recursive listing by extension, size fitting, three-part versions and platform values. Unique
 * paths add an extension and number names that are already taken. The UniquePath and Listing
 * fixtures work in a fresh temporary folder. Listing builds a small tree with mixed-case, hidden
 * and non-matching names. Its tests add symlinks, non-UTF-8 names and an unreadable folder to
 * check that each reachable matching file is listed exactly once.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "compnents/Shared/GlobalFun.h"
#include "platform/FileNames.h"

namespace {

// Creates an empty file and fails the test if it cannot be opened for writing. The file is closed
// when f leaves scope.
void touch(const QString &path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(GlobalFunTime, TruncatesTowardZeroAndShowsHoursByRule) {
  struct Case {
    double seconds;
    const char *full;
    const char *minutes;
  };
  // Fractions are dropped, so 59.99 shows 59 seconds. The short form omits hours until there is
  // one: 3599.9 gives 59:59 but 3600 gives 01:00:00. For -3599, hours truncate to 0 and minutes
  // and seconds are each -59.
  const Case cases[] = {
      {0, "00:00:00", "00:00"},
      {59.99, "00:00:59", "00:59"},
      {205, "00:03:25", "03:25"},
      {3599.9, "00:59:59", "59:59"},
      {3600, "01:00:00", "01:00:00"},
      {3605, "01:00:05", "01:00:05"},
      {360000, "100:00:00", "100:00:00"},
      // Negative times keep C's signed remainders; hours vanish once they turn negative.
      {-5, "00:00:-5", "00:-5"},
      {-5.9, "00:00:-5", "00:-5"},
      {-3599, "00:-59:-59", "-59:-59"},
      {-3600, "00:00", "00:00"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(GlobalFun::getTimeStringBySecond(c.seconds).toStdString(), c.full) << c.seconds;
    EXPECT_EQ(GlobalFun::getMTimeStringBySecond(c.seconds).toStdString(), c.minutes) << c.seconds;
  }
}

class UniquePath : public testing::Test {
 protected:
  QString at(const QString &name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_F(UniquePath, AddsExtensionUnlessExactlyEqual) {
  // The extension is added unless the name already ends in a dot plus exactly that extension. The
  // comparison is case-sensitive, so "song.MP3" gains ".mp3", and "trailing." ends up with two
  // dots.
  const struct {
    const char *name, *ext, *expected;
  } cases[] = {
      {"a.mp3", "mp3", "a.mp3"},       {"song.MP3", "mp3", "song.MP3.mp3"},
      {"noext", "mp3", "noext.mp3"},   {"trailing.", "mp3", "trailing..mp3"},
      {"a.flac", "mp3", "a.flac.mp3"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(at(c.name), c.ext), at(c.expected)) << c.name;
}

TEST_F(UniquePath, NumbersTakenNamesAndKeepsCounting) {
  touch(at("a.mp3"));
  // The number goes before the extension: with a.mp3 taken the result is a(1).mp3, and each
  // further taken name moves the count on by one.
  EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(at("a.mp3"), "mp3"), at("a(1).mp3"));
  touch(at("a(1).mp3"));
  EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(at("a.mp3"), "mp3"), at("a(2).mp3"));
  touch(at("a(2).mp3"));
  EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(at("a.mp3"), "mp3"), at("a(3).mp3"));

  touch(at("x(1).mp3"));
  // An existing "(1)" is treated as the count, so with x(1).mp3 taken the result is x(2).mp3
  // rather than x(1)(1).mp3.
  EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(at("x(1).mp3"), "mp3"), at("x(2).mp3"));

  // A taken name with a different-case extension is numbered after the extension is added.
  touch(at("s.MP3.mp3"));
  // s.MP3 first becomes s.MP3.mp3, and because that is taken the number is inserted before the
  // added extension.
  EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(at("s.MP3"), "mp3"), at("s.MP3(1).mp3"));
}

TEST_F(UniquePath, NumberingNeverTouchesTheFolder) {
  ASSERT_TRUE(QDir(dir.path()).mkdir("disc(1)"));
  touch(at("disc(1)/a.mp3"));
  // A "(1)" in the folder name is left alone, and only the file name is numbered.
  EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(at("disc(1)/a.mp3"), "mp3"),
            at("disc(1)/a(1).mp3"));
}

TEST_F(UniquePath, DanglingLinkCountsAsTaken) {
  // A link whose target does not exist must still count as a taken name.
  ASSERT_EQ(symlink("/nonexistent/target", at("link.mp3").toLocal8Bit().constData()), 0);
  EXPECT_EQ(GlobalFun::makeSureFullPathIdentical(at("link.mp3"), "mp3"), at("link(1).mp3"));
}

TEST(GlobalFunFolder, CreatesMissingParentsAndRefusesFiles) {
  QTemporaryDir dir;
  // An empty path fails, and an existing folder succeeds without change.
  EXPECT_FALSE(GlobalFun::MakeSureFolderExsist(QString()));
  EXPECT_TRUE(GlobalFun::MakeSureFolderExsist(dir.path()));
  EXPECT_TRUE(GlobalFun::MakeSureFolderExsist(dir.filePath("a/b/c")));
  EXPECT_TRUE(QFileInfo(dir.filePath("a/b/c")).isDir());

  touch(dir.filePath("file"));
  // A regular file, or a path beneath one, cannot become a folder, so both calls return false.
  EXPECT_FALSE(GlobalFun::MakeSureFolderExsist(dir.filePath("file")));
  EXPECT_FALSE(GlobalFun::MakeSureFolderExsist(dir.filePath("file/below")));
}

class Listing : public testing::Test {
 protected:
  void SetUp() override {
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("sub/deep"));
    // The tree holds a mixed-case Track.MP3, a hidden mp3, a text file and a file named just
    // "mp3". It also holds flac and mp3 files one and two levels down.
    touch(at("Track.MP3"));
    touch(at(".hidden.mp3"));
    touch(at("notes.txt"));
    touch(at("mp3"));
    touch(at("sub/b.flac"));
    touch(at("sub/deep/c.mp3"));
  }
  QString at(const QString &name) const { return dir.filePath(name); }
  // Converts the listing to a set and flags duplicates, since the set alone would hide a file
  // listed twice.
  QSet<QString> listed(const QString &folder, const QStringList &filter) {
    const QStringList list = GlobalFun::fileListAtDirenctory(folder, filter);
    const QSet<QString> set(list.begin(), list.end());
    EXPECT_EQ(set.size(), list.size()) << "duplicates in listing";
    return set;
  }
  QTemporaryDir dir;
};

TEST_F(Listing, RecursesMatchesExtensionIgnoringCaseAndIncludesHidden) {
  const QSet<QString> expected = {at("Track.MP3"), at(".hidden.mp3"), at("sub/b.flac"),
                                  at("sub/deep/c.mp3")};
  // notes.txt and the file named "mp3" without a dot are left out, because matching is by
  // extension in any case. A trailing slash gives the same paths, while an empty filter or a
  // missing folder gives nothing.
  EXPECT_EQ(listed(dir.path(), {"mp3", "flac"}), expected);
  EXPECT_EQ(listed(dir.path() + "/", {"mp3", "flac"}), expected);
  EXPECT_TRUE(listed(dir.path(), {}).isEmpty());
  EXPECT_TRUE(listed(at("missing"), {"mp3"}).isEmpty());
}

TEST_F(Listing, AppendsAFoldersFilesWhereTheFolderIs) {
  const QStringList list = GlobalFun::fileListAtDirenctory(dir.path(), {"mp3", "flac"});
  const qsizetype b = list.indexOf(at("sub/b.flac"));
  const qsizetype c = list.indexOf(at("sub/deep/c.mp3"));
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  // Indices one apart show that sub/b.flac and sub/deep/c.mp3 sit next to each other in the list.
  EXPECT_EQ(std::abs(b - c), 1) << "a sub-folder's files are listed together";
}

TEST_F(Listing, LinksBackIntoListedFoldersDoNotLoopOrRepeat) {
  // One link points from deep back up to the root, and another aliases sub. Following either would
  // revisit folders, yet the result must stay the four files with no repeats.
  ASSERT_EQ(
      symlink(dir.path().toLocal8Bit().constData(), at("sub/deep/up").toLocal8Bit().constData()),
      0);
  ASSERT_EQ(symlink(at("sub").toLocal8Bit().constData(), at("alias").toLocal8Bit().constData()), 0);
  const QSet<QString> got = listed(dir.path(), {"mp3", "flac"});
  EXPECT_EQ(got.size(), 4);
  EXPECT_TRUE(got.contains(at("Track.MP3")));
}

TEST_F(Listing, NamesThatAreNotUtf8ReachTheirFiles) {
  // Latin-1 "é" in a folder and a file name: the listed path must lead back to the bytes.
  const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9";
  ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
  const QByteArray file = folder + "/\xff.mp3";
  const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const QStringList list = GlobalFun::fileListAtDirenctory(dir.path(), {"mp3"});
  QList<QByteArray> raw;
  // Only paths that carry raw bytes are encoded back, and the single one found must equal the
  // bytes the file was created with.
  for (const QString &path : list)
    if (FileNames::hasRawBytes(path)) raw << FileNames::encode(path);
  EXPECT_EQ(raw, QList<QByteArray>{file});
}

TEST_F(Listing, UnreadableFolderContributesNothing) {
  // File modes do not restrict root, so the locked folder would still be read.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
  touch(at("locked/x.mp3"));
  ASSERT_EQ(chmod(at("locked").toLocal8Bit().constData(), 0), 0);
  const QSet<QString> got = listed(dir.path(), {"mp3"});
  // Permissions are restored before the checks so the temporary folder can be removed even if an
  // expectation fails.
  chmod(at("locked").toLocal8Bit().constData(), 0700);
  EXPECT_FALSE(got.contains(at("locked/x.mp3")));
  EXPECT_TRUE(got.contains(at("Track.MP3")));
}

TEST(GlobalFunSize, FitsWithinMaximumAndNeverEnlarges) {
  const struct {
    QSize origin, max, expected;
  } cases[] = {
      {{1000, 500}, {500, 500}, {500, 250}}, {{500, 1000}, {500, 500}, {250, 500}},
      {{100, 100}, {500, 500}, {100, 100}},  {{600, 600}, {300, 300}, {300, 300}},
      {{10000, 1}, {100, 100}, {100, 1}},
  };
  // Pictures are scaled by the smaller ratio: 1000x500 into 500x500 uses 0.5 and gives 500x250,
  // while 10000x1 into 100x100 gives 100x1. Pictures already inside the box are unchanged.
  for (const auto &c : cases)
    EXPECT_EQ(GlobalFun::getSizeWithOrigin(c.origin, c.max), c.expected) << c.origin.width();
}

TEST(GlobalFunVersion, AlwaysThreeComponents) {
  EXPECT_EQ(GlobalFun::threePartVersion("2.1"), "2.1.0");
  EXPECT_EQ(GlobalFun::threePartVersion("3"), "3.0.0");
  EXPECT_EQ(GlobalFun::threePartVersion("3.4.5"), "3.4.5");
  EXPECT_EQ(GlobalFun::threePartVersion("3.4.5.6"), "3.4.5");
  const QRegularExpression three(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"));
  EXPECT_TRUE(three.match(GlobalFun::getAppVersion()).hasMatch())
      << GlobalFun::getAppVersion().toStdString();
  EXPECT_TRUE(three.match(GlobalFun::getSystemVersionString()).hasMatch())
      << GlobalFun::getSystemVersionString().toStdString();
  // Beyond matching the pattern, the system version must not start with all zeros.
  EXPECT_FALSE(GlobalFun::getSystemVersionString().startsWith("0.0.0"));
}

TEST(GlobalFunPlatform, HomeProductAndBookmark) {
  EXPECT_TRUE(QDir::isAbsolutePath(GlobalFun::RealHomeDirectory()));
  EXPECT_EQ(GlobalFun::getProductName(), "Quill Mark");
  // Bookmark data here is the path's UTF-8 bytes, and an empty path gives empty data.
  EXPECT_EQ(GlobalFun::BookmarkDataForURL(QString::fromUtf8("/music/Ünïcode")),
            QString::fromUtf8("/music/Ünïcode").toUtf8());
  EXPECT_TRUE(GlobalFun::BookmarkDataForURL(QString()).isEmpty());
}

}  // namespace
