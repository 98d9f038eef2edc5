// The batch commands of the built quillmark-cli, end to end on private copies of fixtures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

namespace {

// QMK_BINARY_DIR from the environment takes precedence over the compiled-in QMK_CLI_PATH.
QString cliPath() {
  const QString binaryDir = qEnvironmentVariable("QMK_BINARY_DIR");
  if (!binaryDir.isEmpty()) return binaryDir + QStringLiteral("/cli/quillmark-cli");
  return QStringLiteral(QMK_CLI_PATH);
}

// out stays raw bytes because the CSV test compares stdout byte for byte; JSON is parsed from the
// same bytes.
struct CliRun {
  int exitCode = -1;
  QByteArray out;
  QString err;
  // A parse error is a non-fatal failure that prints stdout and stderr; the document is returned
  // anyway, so later lookups yield empty values rather than crashing.
  QJsonDocument json() const {
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(out, &e);
    EXPECT_EQ(e.error, QJsonParseError::NoError) << out.toStdString() << err.toStdString();
    return doc;
  }
  // Element i of the top-level array; a missing index or a non-object gives an empty object.
  QJsonObject at(int i) const { return json().array().at(i).toObject(); }
};

// XDG_CONFIG_HOME points at the test config home, so the tool reads and writes settings there. A
// run over 60 s is killed and returns exitCode -1 with empty output; a crash also reports -1.
CliRun cli(const QStringList &args, const QString &workDir = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", qmktest::configHome());
  p.setProcessEnvironment(env);
  // An empty workDir keeps this process's working directory.
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(cliPath(), args);
  CliRun r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// A missing or unreadable file gives an empty array, so byte comparisons still run and fail
// visibly.
QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files and folders without "." and "..", sorted by name case-sensitively; used to see exactly
// what a rename left behind.
QStringList namesIn(const QString &folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

class BatchCli : public testing::Test {
 protected:
  // Stops the test early if the tool was not built or the temporary folder could not be made.
  void SetUp() override {
    ASSERT_TRUE(QFile::exists(cliPath())) << cliPath().toStdString();
    ASSERT_TRUE(dir_.isValid());
  }
  // A copy of a fixture with the given fields set through the tool itself.
  QString tagged(const QString &fixture, const QString &name, const QStringList &fields) {
    // The set run's failure is only an EXPECT, so the copied path is returned either way.
    const QString path = qmktest::copyFixture(fixture, dir_, name);
    QStringList args{"set"};
    // Each field becomes its own pair: {"Artist=X","Title=Y"} gives set -f Artist=X -f Title=Y
    // PATH.
    for (const QString &f : fields) args << "-f" << f;
    const CliRun r = cli(args << path);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return path;
  }
  // Fields of the first (only) dumped object.
  QJsonObject fields(const QString &path) { return cli({"dump", path}).at(0)["fields"].toObject(); }
  QTemporaryDir dir_;
};

}  // namespace

TEST_F(BatchCli, RenameMovesEachFileAndReportsWhatItDid) {
  // a and c get identical tags, so they compete for one name and c must receive the "(1)" form.
  const QString a = tagged("mp3/notag.mp3", "a.mp3", {"Artist=Abba", "Title=Waterloo"});
  const QString b = tagged("flac/notag.flac", "b.flac", {"Artist=AC/DC", "Title=Thunder"});
  const QString c = tagged("mp3/notag.mp3", "c.mp3", {"Artist=Abba", "Title=Waterloo"});
  // d has no tags, so the pattern yields an empty name and d is skipped.
  const QString d = qmktest::copyFixture("mp3/notag.mp3", dir_, "d.mp3");
  const QByteArray aBytes = bytesOf(a);

  // A dry run prints the plan and changes nothing.
  const QStringList args{"rename", "--pattern", "token_Artist,token_Title", a, b, c, d};
  QStringList dryArgs = args;
  // The flag goes right after the command word: rename --dry-run --pattern ….
  dryArgs.insert(1, "--dry-run");
  const CliRun dry = cli(dryArgs);
  // A skipped file makes the run exit 1 even when nothing is written.
  EXPECT_EQ(dry.exitCode, 1);  // d has no values: skipped
  EXPECT_EQ(namesIn(dir_.path()), QStringList({"a.mp3", "b.flac", "c.mp3", "d.mp3"}));

  const CliRun r = cli(args);
  EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
  // The dry run's report is identical to the real run's.
  EXPECT_EQ(r.json(), dry.json());
  const QJsonArray results = r.json().array();
  ASSERT_EQ(results.size(), 4);
  // b's Artist holds a slash, so its new name creates a folder "AC"; c's collision adds "(1)"
  // before the extension; d's row carries its own path and the error text.
  const QStringList expected = {
      "renamed " + dir_.filePath("AbbaWaterloo.mp3"),
      "renamed " + dir_.filePath("AC/DCThunder.flac"),
      "renamed " + dir_.filePath("AbbaWaterloo(1).mp3"),
      "skipped " + d + " empty name",
  };
  for (int i = 0; i < 4; ++i) {
    const QJsonObject o = results[i].toObject();
    // Each report object is flattened to "status newPath" plus the error when one is present, to
    // compare with one string.
    QString line = o["status"].toString() + " " + o["newPath"].toString();
    if (o.contains("error")) line += " " + o["error"].toString();
    EXPECT_EQ(line, expected[i]);
  }
  // The move keeps the file's bytes: the renamed file equals a's copy taken before.
  EXPECT_EQ(bytesOf(dir_.filePath("AbbaWaterloo.mp3")), aBytes);
  // "AC" sorts before "AbbaWaterloo" because 'C' precedes 'b' in a case-sensitive order.
  EXPECT_EQ(namesIn(dir_.path()),
            QStringList({"AC", "AbbaWaterloo(1).mp3", "AbbaWaterloo.mp3", "d.mp3"}));
  EXPECT_TRUE(r.err.contains("empty name"));

  // CliRun again: every file already has its name.
  const CliRun again =
      cli({"rename", "--pattern", "Artist,Title", dir_.filePath("AbbaWaterloo.mp3"),
           dir_.filePath("AbbaWaterloo(1).mp3")});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.at(0)["status"].toString(), "unchanged");
  EXPECT_EQ(again.at(1)["status"].toString(), "unchanged");
}

TEST_F(BatchCli, RenameIntoAnOutputFolderWithStyles) {
  // Track "3/10" and a Title with parent-folder steps test both the track style and path handling.
  const QString a = tagged("mp3/notag.mp3", "a.mp3", {"Track=3/10", "Title=../../Song"});
  const QString out = dir_.filePath("out");
  ASSERT_TRUE(QDir().mkpath(out));
  // With "00x" the track 3 of "3/10" becomes "003"; the name is then "003" + "_" + the Title.
  const CliRun r = cli({"rename", "--pattern", "token_TrackNumber,_,token_Title", "--track-format",
                        "00x", "--out", out, a});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // "003_.." is a name like any other; the ".." after it is not.
  EXPECT_EQ(r.at(0)["newPath"].toString(), out + "/003_../_/Song.mp3");
  EXPECT_TRUE(QFile::exists(out + "/003_../_/Song.mp3"));

  // A missing output folder and an empty pattern are both usage errors, exit 2.
  EXPECT_EQ(cli({"rename", "--pattern", "Title", "--out", dir_.filePath("missing"), a}).exitCode,
            2);
  EXPECT_EQ(cli({"rename", "--pattern", "", a}).exitCode, 2);
}

TEST_F(BatchCli, FromFilenameSetsAndSavesTheValues) {
  const QString a =
      qmktest::copyFixture("flac/xiph.flac", dir_, "Abba - Arrival - 01 - Dancing Queen.flac");
  const QString b = qmktest::copyFixture("mp3/notag.mp3", dir_, "no separators.mp3");
  // Names and literal separators alternate, split on commas; the spaces around "-" belong to the
  // separator.
  const QString pattern = "Artist, - ,Album, - ,Track, - ,Title";

  const QByteArray before = bytesOf(a);
  // A dry run reports saved false and leaves the file's bytes untouched.
  const CliRun dry = cli({"from-filename", "--dry-run", "--pattern", pattern, a});
  EXPECT_EQ(dry.exitCode, 0);
  EXPECT_FALSE(dry.at(0)["saved"].toBool());
  EXPECT_EQ(bytesOf(a), before);

  const CliRun r = cli({"from-filename", "--pattern", pattern, a, b});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonArray rows = r.at(0)["rows"].toArray();
  // One row per tag name in the pattern: Artist, Album, Track and Title, so Title is row 3.
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[3].toObject()["tagName"].toString(), "Title");
  EXPECT_EQ(rows[3].toObject()["tagValue"].toString(), "Dancing Queen");
  EXPECT_TRUE(r.at(0)["saved"].toBool());
  const QJsonObject f = fields(a);
  EXPECT_EQ(f["Artist"].toString(), "Abba");
  EXPECT_EQ(f["Album"].toString(), "Arrival");
  EXPECT_EQ(f["Title"].toString(), "Dancing Queen");
  // No separator matched: the last tag takes the whole name.
  EXPECT_EQ(r.at(1)["rows"].toArray(),
            QJsonArray({QJsonObject({{"tagName", "Title"}, {"tagValue", "no separators"}})}));
  // b is saved even though only its last tag got a value.
  EXPECT_TRUE(r.at(1)["saved"].toBool());
  EXPECT_EQ(fields(b)["Title"].toString(), "no separators");
}

TEST_F(BatchCli, ReplaceWritesOnlyTheFilesThatChanged) {
  // Only a's Comment holds digits inside the searched tags; its Title has a digit but is outside
  // --tags.
  const QString a =
      tagged("mp3/notag.mp3", "a.mp3", {"Comment=12 of 12, track 3", "Title=Track 3"});
  const QString b = tagged("mp3/notag.mp3", "b.mp3", {"Title=No digits"});
  const QByteArray bBytes = bytesOf(b);

  const CliRun r =
      cli({"replace", "--find", "[0-9]+", "--replace", "#", "--regex", "--tags", "Comments", a, b});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.at(0)["changed"].toObject(), QJsonObject({{"Comment", "# of #, track #"}}));
  EXPECT_TRUE(r.at(0)["saved"].toBool());
  // b had no match, so it is neither saved nor rewritten.
  EXPECT_FALSE(r.at(1)["saved"].toBool());
  EXPECT_EQ(bytesOf(b), bBytes);
  EXPECT_EQ(fields(a)["Comment"].toString(), "# of #, track #");
  EXPECT_EQ(fields(a)["Title"].toString(), "Track 3");

  // Without --tags every field is searched; ignoring case, "TRACK" matches both "track" and
  // "Track", and "changed" lists only the fields that changed.
  const CliRun all = cli({"replace", "--find", "TRACK", "--replace", "Song", "--ignore-case", a});
  EXPECT_EQ(all.at(0)["changed"].toObject(),
            QJsonObject({{"Comment", "# of #, Song #"}, {"Title", "Song 3"}}));

  // An invalid pattern and an unknown tag name are usage errors, exit 2.
  EXPECT_EQ(cli({"replace", "--find", "([", "--regex", a}).exitCode, 2);
  EXPECT_EQ(cli({"replace", "--find", "x", "--tags", "Nope", a}).exitCode, 2);
}

TEST_F(BatchCli, ExportCsvToStdoutAndToAFreeName) {
  const QString a = tagged("mp3/notag.mp3", "a.mp3", {"Title=Say \"hi\", twice", "Artist=Abba"});
  const QString b = qmktest::copyFixture("mp3/notag.mp3", dir_, "b.mp3");
  // Headers use display names ("#", "File Name"). Every cell is quoted and inner quotes are
  // doubled. The number column is zero-padded, and untagged b gives empty cells.
  const CliRun r = cli({"export-csv", "--columns", "Number,Filename,Title,Artist", a, b});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.out,
            "\"#\",\"File Name\",\"Title\",\"Artist\"\n"
            "\"01\",\"a.mp3\",\"Say \"\"hi\"\", twice\",\"Abba\"\n"
            "\"02\",\"b.mp3\",\"\",\"\"\n");

  const QString target = dir_.filePath("lib");
  // A target without an extension gets ".csv"; the second run asks for that same name, finds it
  // taken and writes "lib(1).csv". With -o, stdout holds only an object with the path.
  const CliRun first = cli({"export-csv", "-o", target, a});
  const CliRun second = cli({"export-csv", "-o", target + ".csv", a});
  EXPECT_EQ(first.json().object()["path"].toString(), target + ".csv");
  EXPECT_EQ(second.json().object()["path"].toString(), target + "(1).csv");
  // Without --columns the default set starts with "#", "File Name", "Artist", "Track #" and
  // "Year".
  EXPECT_EQ(bytesOf(target + ".csv"), bytesOf(target + "(1).csv"));
  EXPECT_TRUE(
      bytesOf(target + ".csv").startsWith("\"#\",\"File Name\",\"Artist\",\"Track #\",\"Year\"\n"));

  // An unknown column is a usage error (2); a missing input file is a per-file failure (1).
  EXPECT_EQ(cli({"export-csv", "--columns", "Nope", a}).exitCode, 2);
  EXPECT_EQ(cli({"export-csv", a, dir_.filePath("gone.mp3")}).exitCode, 1);
}

TEST_F(BatchCli, DownloadLyricsSavesWhatWasFoundAndDryRunWritesNothing) {
  // The exact lookup on /api/get always answers 404. Any other request answers by track_name:
  // "Broken" gets 500, "Found" gets one match, and anything else gets an empty list.
  qmktest::LoopbackHttpServer server([](const qmktest::LoopbackHttpServer::Request &req) {
    if (req.path() == "/api/get")  // the exact lookup knows none of them
      return qmktest::LoopbackHttpServer::text(R"({"code":404})", "application/json", 404);
    if (req.query("track_name") == "Broken")
      return qmktest::LoopbackHttpServer::text("{}", "application/json", 500);
    if (req.query("track_name") != "Found")
      return qmktest::LoopbackHttpServer::text("[]", "application/json");
    return qmktest::LoopbackHttpServer::text(
        R"([{"trackName":"Found","artistName":"Band","plainLyrics":"la la la"}])",
        "application/json");
  });
  // LRC is emptied first, so the download has lyrics to add.
  const QString found =
      tagged("mp3/id3v24.mp3", "found.mp3", {"Title=Found", "Artist=Band", "LRC="});
  const QString none = tagged("mp3/id3v24.mp3", "none.mp3", {"Title=Nothing", "Artist=Band"});
  const QString broken = tagged("mp3/id3v24.mp3", "broken.mp3", {"Title=Broken", "Artist=Band"});
  // The setting points the tool at the loopback server for these runs only.
  const QStringList base{"download", "--lyrics", "--setting", "LrclibBaseURL=" + server.baseUrl()};

  const QByteArray before = bytesOf(found);
  // The dry run reports "added" but saves nothing, so the bytes stay the same.
  CliRun r = cli(base + QStringList{"--dry-run", found});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(r.at(0)["lyrics"].toString(), "added");
  EXPECT_FALSE(r.at(0)["saved"].toBool());
  EXPECT_EQ(bytesOf(found), before);

  r = cli(base + QStringList{found, none, broken});
  // "not found" is not a failure; only broken's 500 makes the run exit 1.
  EXPECT_EQ(r.exitCode, 1);  // one file failed
  EXPECT_EQ(r.at(0)["lyrics"].toString(), "added");
  EXPECT_TRUE(r.at(0)["saved"].toBool());
  EXPECT_TRUE(r.at(0)["error"].isNull());
  EXPECT_EQ(r.at(1)["lyrics"].toString(), "not found");
  EXPECT_FALSE(r.at(1)["saved"].toBool());
  EXPECT_TRUE(r.at(2)["lyrics"].toString().startsWith("failed: ")) << r.out.toStdString();
  EXPECT_FALSE(r.at(2)["error"].isNull());
  // The stored lyrics are the plainLyrics text from the server's answer.
  EXPECT_EQ(fields(found)["LRC"].toString(), "la la la");
}
