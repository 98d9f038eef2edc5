// The rename engine on its own: names built from values, the components they make on
// disk, and the moves, on real files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "editing/engine/VXRenameEngine.h"
#include "editing/engine/VXRenameNameBuilder.h"
#include "editing/engine/VXRenamePaths.h"
#include "editing/engine/VXRenameTokens.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFile.h"

namespace {

using Status = VXRenameEngine::Status;

// Returns the display text of a token kind. Patterns built from these texts don't depend on the
// interface language.
QString tok(VXRenameTokens::Kind kind) {
  return VXRenameTokens::texts()[kind];
}

// A file that cannot be opened reads as empty, so a missing file never equals the expected
// contents.
QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here records a fatal failure and returns from this helper only.
void writeBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// `lstat` gives a symbolic link's own inode. The result is 0 when the path cannot be read.
ino_t inodeOf(const QString &path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Every file below root, relative to it, sorted.
QStringList filesBelow(const QString &root) {
  QStringList out;
  // Hidden and system files are included so that a leftover temporary copy would show up. Sorting
  // makes the list comparable to literals.
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  out.sort();
  return out;
}

}  // namespace

TEST(RenameNames, BuiltFromTokensAndValues) {
  using K = VXRenameTokens::Kind;
  struct Case {
    QString pattern;
    QString track;
    QString style;
    QString expected;
  };
  // The style's zeros set the padding: "00x" turns track "3/10" into "003", "0x" turns "7/12" into
  // "07" and disc "2/2" into "02", and "x" leaves "7". Anything from "/" on is dropped. Filename
  // gives the stem "x", Year gives the stored date, and the source's ".mp3" is appended.
  const QString sep = QStringLiteral(" - ");
  const QList<Case> cases = {
      {tok(K::Artist) + "," + sep + "," + tok(K::Title), {}, "x", "Abba - Waterloo.mp3"},
      {tok(K::TrackNumber) + ",_," + tok(K::Title), "3/10", "00x", "003_Waterloo.mp3"},
      {tok(K::TrackNumber) + ",_," + tok(K::Title), "7/12", "0x", "07_Waterloo.mp3"},
      {tok(K::TrackNumber) + ",_," + tok(K::Title), "7", "x", "7_Waterloo.mp3"},
      // A track value beginning with "/" inserts nothing.
      {tok(K::TrackNumber) + ",_," + tok(K::Title), "/12", "00x", "_Waterloo.mp3"},
      {tok(K::Filename) + ",-," + tok(K::Year), {}, "x", "x-1974-04-06.mp3"},
      {tok(K::DiscNumber) + "," + tok(K::Album), {}, "0x", "02Waterloo LP.mp3"},
      // Texts of another language are literal items.
      {"Titel," + sep + ",Interpret", {}, "x", "Titel - Interpret.mp3"},
      // The title alone on a file without one: empty, without an extension.
      {tok(K::Genre), {}, "x", ""},
  };
  for (const Case &c : cases) {
    QMKAudioFile file;
    file.setFilePath(QStringLiteral("/music/x.mp3"));
    file.setArtist(QStringLiteral("Abba"));
    file.setTitle(QStringLiteral("Waterloo"));
    file.setAlbum(QStringLiteral("Waterloo LP"));
    file.setDate(QStringLiteral("1974-04-06"));
    file.setDiscNumber(QStringLiteral("2/2"));
    // A case without a track leaves the file's default track.
    if (!c.track.isNull()) file.setTrack(c.track);
    EXPECT_EQ(VXRenameNameBuilder::getDestNameWithTokenString(c.pattern, file, c.style), c.expected)
        << c.pattern.toStdString();
  }
}

TEST(RenameNames, DateTokensUseTheFilesDatesAndItsDateFormat) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.mp3"));
  writeBytes(path, "audio");
  // Both the access time and the modification time are set to 2021-03-09 14:05 local time. The
  // file's date format then gives "2021/03/09".
  const QDateTime when(QDate(2021, 3, 9), QTime(14, 5));
  const struct timeval times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);

  QMKAudioFile file;
  file.setFilePath(path);
  file.setDateFmt(QStringLiteral("yyyy/MM/dd"));
  EXPECT_EQ(VXRenameNameBuilder::getDestNameWithTokenString(tok(VXRenameTokens::DateModified), file,
                                                            QStringLiteral("x")),
            QStringLiteral("2021/03/09.mp3"));
  // The creation date is a real date of the file too (not empty, not the modification's
  // format misapplied).
  const QString created =
      VXRenameNameBuilder::buildStem(tok(VXRenameTokens::DateCreated), file, QStringLiteral("x"));
  EXPECT_TRUE(QDate::fromString(created, QStringLiteral("yyyy/MM/dd")).isValid())
      << created.toStdString();
}

TEST(RenameNames, KeysStandForTheirTokens) {
  // Localization keys become their token texts, while the separator and "x" pass through. The text
  // "artist" is not a token and counts as literal.
  EXPECT_EQ(VXRenameTokens::withKeysAsTexts(QStringLiteral("token_Artist, - ,token_Title,x")),
            tok(VXRenameTokens::Artist) + ", - ," + tok(VXRenameTokens::Title) + ",x");
  EXPECT_EQ(VXRenameTokens::getRenameTypeByStr(QStringLiteral("artist")), VXRenameTokens::Literal);
}

TEST(RenamePaths, ValuesCannotSteerTheFileOutOfItsFolder) {
  struct Case {
    QString stem;
    QStringList expected;
  };
  // These cases show the rules of `safeComponents`. It splits at "/", drops empty and "." parts,
  // turns ".." and NUL into "_", and adds the extension to the last part. A stem with no parts
  // left gives an empty list.
  const QList<Case> cases = {
      {"AC/DC - Thunder", {"AC", "DC - Thunder.mp3"}},
      {"../../x", {"_", "_", "x.mp3"}},
      {"/etc/passwd", {"etc", "passwd.mp3"}},
      {"a/./b//c/", {"a", "b", "c.mp3"}},
      {QStringLiteral("a") + QChar(u'\0') + "b", {"a_b.mp3"}},
      {"..", {"_.mp3"}},
      {"", {}},
      {"/", {}},
      {"./.", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(VXRenamePaths::safeComponents(c.stem, QStringLiteral("mp3")), c.expected)
        << c.stem.toStdString();

  // Over-long components are cut at a character boundary; the file keeps its extension.
  const QString longName = QString(300, QChar(u'é'));
  // 300 copies of "é" take 600 UTF-8 bytes. Each part is cut to at most 255 bytes, and the last
  // part still ends in a whole "é" followed by the extension.
  const QStringList parts =
      VXRenamePaths::safeComponents(longName + "/" + longName, QStringLiteral("flac"));
  ASSERT_EQ(parts.size(), 2);
  EXPECT_LE(parts[0].toUtf8().size(), 255);
  EXPECT_LE(parts[1].toUtf8().size(), 255);
  EXPECT_TRUE(parts[1].endsWith(QStringLiteral("é.flac")));
  // A "(12)" suffix also fits within 255 bytes.
  EXPECT_LE(VXRenamePaths::numbered(longName, QStringLiteral("flac"), 12).toUtf8().size(), 255);
}

class RenameOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Force-copy is a static setting, so it is reset both before and after each test.
    VXRenameEngine::setForceCopyForTesting(false);
  }
  void TearDown() override { VXRenameEngine::setForceCopyForTesting(false); }
  QString make(const QString &relative, const QByteArray &bytes) {
    const QString path = dir_.filePath(relative);
    // Parent folders are created so that a relative path with subfolders works.
    QDir().mkpath(QFileInfo(path).path());
    writeBytes(path, bytes);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(RenameOnDisk, RenamesInPlaceKeepingTheInode) {
  const QString a = make("in/x.mp3", "first");
  const ino_t inode = inodeOf(a);
  VXRenameEngine engine;
  // Without an output folder, the file stays in its own folder.
  const auto r = engine.renameOne(a, QStringLiteral("Abba - Waterloo"));
  EXPECT_EQ(r.status, Status::Renamed) << r.error.toStdString();
  EXPECT_EQ(r.newPath, dir_.filePath("in/Abba - Waterloo.mp3"));
  // An unchanged inode shows the file was renamed, not copied.
  EXPECT_EQ(inodeOf(r.newPath), inode);
  EXPECT_EQ(bytesOf(r.newPath), "first");
  EXPECT_FALSE(QFile::exists(a));
}

TEST_F(RenameOnDisk, CollisionsGetNumberedAndNothingIsOverwritten) {
  const QString a = make("a.mp3", "A");
  const QString b = make("b.mp3", "B");
  const QString c = make("c.mp3", "C");
  make("Same.mp3", "already there");
  VXRenameEngine engine;
  // "Same.mp3" exists, so the first file gets "(1)" and the second gets "(2)".
  EXPECT_EQ(engine.renameOne(a, "Same").newPath, dir_.filePath("Same(1).mp3"));
  EXPECT_EQ(engine.renameOne(b, "Same").newPath, dir_.filePath("Same(2).mp3"));
  // A file that already has the name stays, also when its name is a numbered one.
  const auto same = engine.renameOne(dir_.filePath("Same(1).mp3"), "Same");
  EXPECT_EQ(same.status, Status::Unchanged);
  EXPECT_EQ(same.newPath, dir_.filePath("Same(1).mp3"));
  EXPECT_EQ(engine.renameOne(c, "c").status, Status::Unchanged);
  EXPECT_EQ(filesBelow(dir_.path()),
            QStringList({"Same(1).mp3", "Same(2).mp3", "Same.mp3", "c.mp3"}));
  EXPECT_EQ(bytesOf(dir_.filePath("Same.mp3")), "already there");
  EXPECT_EQ(bytesOf(dir_.filePath("Same(1).mp3")), "A");
  EXPECT_EQ(bytesOf(dir_.filePath("Same(2).mp3")), "B");
}

TEST_F(RenameOnDisk, SubfoldersStayInsideTheOutputFolder) {
  const QString out = dir_.filePath("out");
  ASSERT_TRUE(QDir().mkpath(out));
  const QString a = make("src/a.mp3", "A");
  const QString b = make("src/b.mp3", "B");
  const QString c = make("src/c.mp3", "C");
  // With an output folder, every path lands below it: "../../x" becomes "_/_/x.mp3" and the
  // leading "/" of "/etc/passwd" is dropped.
  VXRenameEngine engine(out);
  EXPECT_EQ(engine.renameOne(a, "../../x").newPath, out + "/_/_/x.mp3");
  EXPECT_EQ(engine.renameOne(b, "/etc/passwd").newPath, out + "/etc/passwd.mp3");
  EXPECT_EQ(engine.renameOne(c, "AC/DC - Song").newPath, out + "/AC/DC - Song.mp3");
  EXPECT_EQ(filesBelow(dir_.path()),
            QStringList({"out/AC/DC - Song.mp3", "out/_/_/x.mp3", "out/etc/passwd.mp3"}));
}

TEST_F(RenameOnDisk, FilesThatCannotMoveAreReportedAndLeftAsTheyWere) {
  const QString elsewhere = dir_.filePath("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  // A plain file named "AC" sits where "AC/DC" needs a folder.
  make("AC", "a file where a folder would go");
  // "Link" is a symbolic link to a folder outside the target path.
  ASSERT_TRUE(QFile::link(elsewhere, dir_.filePath("Link")));
  const QString a = make("a.mp3", "A");
  VXRenameEngine engine;
  struct Case {
    QString stem;
    Status status;
    QString error;
  };
  const QList<Case> cases = {
      {"", Status::Skipped, "empty name"},
      {"/./", Status::Skipped, "empty name"},
      {"AC/DC", Status::Failed, "is not a folder"},
      // A link in place of a subfolder could lead anywhere.
      {"Link/x", Status::Failed, "is not a folder"},
  };
  for (const Case &c : cases) {
    const auto r = engine.renameOne(a, c.stem);
    EXPECT_EQ(r.status, c.status) << c.stem.toStdString();
    EXPECT_TRUE(r.error.contains(c.error)) << r.error.toStdString();
    // Every refusal leaves `newPath` at the source and the file's contents unchanged.
    EXPECT_EQ(r.newPath, a);
    EXPECT_EQ(bytesOf(a), "A");
  }
  // An empty "elsewhere" folder shows that nothing was written through the link.
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
  // A source that does not exist fails.
  const auto missing = engine.renameOne(dir_.filePath("gone.mp3"), "x");
  EXPECT_EQ(missing.status, Status::Failed);
}

TEST_F(RenameOnDisk, AcrossFileSystemsTheFileIsCopiedCheckedThenTheOldOneRemoved) {
  // The payload is 1,400,000 bytes.
  const QByteArray payload = QByteArray("payload").repeated(200000);
  const QString a = make("a.mp3", payload);
  // Mode 0640 and modification time 1000000000 are set so the copy can be checked to carry them.
  ASSERT_EQ(::chmod(QFile::encodeName(a).constData(), 0640), 0);
  const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(a).constData(), times), 0);
  make("Taken.mp3", "x");

  // Forces the copy-then-remove path even though both paths are on one file system.
  VXRenameEngine::setForceCopyForTesting(true);
  VXRenameEngine engine;
  const auto r = engine.renameOne(a, "Taken");
  ASSERT_EQ(r.status, Status::Renamed) << r.error.toStdString();
  EXPECT_EQ(r.newPath, dir_.filePath("Taken(1).mp3"));
  EXPECT_EQ(bytesOf(r.newPath), payload);
  EXPECT_FALSE(QFile::exists(a));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(r.newPath).constData(), &st), 0);
  // The mask keeps only the permission and special bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  // No temporary copy is left behind.
  EXPECT_EQ(filesBelow(dir_.path()), QStringList({"Taken(1).mp3", "Taken.mp3"}));
}

TEST_F(RenameOnDisk, ARealSecondFileSystem) {
  // /dev/shm is a tmpfs on Linux; the temporary folder is usually on another file system.
  QTemporaryDir shm(QStringLiteral("/dev/shm/qm-rename-XXXXXX"));
  // If /dev/shm shares the temporary folder's device, the move would not cross file systems, so
  // the test is skipped.
  struct stat a {
  }, b{};
  if (!shm.isValid() || ::stat("/dev/shm", &a) != 0 ||
      ::stat(QFile::encodeName(dir_.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  const QString src = make("a.mp3", "across");
  // The Artist subfolder must be created on the other file system.
  VXRenameEngine engine(shm.path());
  const auto r = engine.renameOne(src, "Artist/Song");
  ASSERT_EQ(r.status, Status::Renamed) << r.error.toStdString();
  EXPECT_EQ(r.newPath, shm.path() + "/Artist/Song.mp3");
  EXPECT_EQ(bytesOf(r.newPath), "across");
  EXPECT_FALSE(QFile::exists(src));
  EXPECT_EQ(filesBelow(shm.path()), QStringList({"Artist/Song.mp3"}));
}

TEST_F(RenameOnDisk, ADryRunPlansTheSameNamesAndChangesNothing) {
  const QString a = make("a.mp3", "A");
  const QString b = make("b.mp3", "B");
  // The second plan gets "(1)" even though nothing was written, so a dry run remembers the names
  // it has already planned.
  VXRenameEngine engine({}, /*dryRun=*/true);
  EXPECT_EQ(engine.renameOne(a, "Sub/Same").newPath, dir_.filePath("Sub/Same.mp3"));
  EXPECT_EQ(engine.renameOne(b, "Sub/Same").newPath, dir_.filePath("Sub/Same(1).mp3"));
  EXPECT_EQ(filesBelow(dir_.path()), QStringList({"a.mp3", "b.mp3"}));
}
