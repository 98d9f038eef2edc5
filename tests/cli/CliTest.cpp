// Runs the built quillmark-cli on private copies of the fixtures.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "support/TestSupport.h"

namespace {

// out is decoded to text here, since these tests search and compare strings.
struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
};

QString cliPath() {
  const QString binaryDir = qEnvironmentVariable("QMK_BINARY_DIR");
  if (!binaryDir.isEmpty()) return binaryDir + QStringLiteral("/cli/quillmark-cli");
  return QStringLiteral(QMK_CLI_PATH);
}

// Same rules as the batch helper: the test config home, a 60 s limit, and -1 with empty output
// after a kill or crash.
CliRun cli(const QStringList &args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", qmktest::configHome());
  p.setProcessEnvironment(env);
  p.start(cliPath(), args);
  CliRun r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

// "--hashes" is inserted before the paths only when asked; a parse failure is non-fatal and gives
// an empty array.
QJsonArray dump(const QStringList &paths, bool hashes = false) {
  const CliRun r =
      cli(QStringList{"dump"} + (hashes ? QStringList{"--hashes"} : QStringList{}) + paths);
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString() << r.err.toStdString();
  return doc.array();
}

// An empty object when the output held no element.
QJsonObject dumpOne(const QString &path) {
  return dump({path}).at(0).toObject();
}

// stdout as one JSON document: it must carry nothing else.
QJsonDocument parsed(const CliRun &r) {
  // Any text besides the JSON, such as a library warning, makes this parse fail and the test
  // report stdout and stderr.
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString() << r.err.toStdString();
  return doc;
}

// Each object of set's output as "saved PATH", "unchanged PATH" or "error PATH: WHY".
QStringList outcomes(const CliRun &r) {
  // A non-null "error" wins over "saved". Success needs an explicit null: a missing member is
  // Undefined, not Null, and would count as an error with empty text.
  QStringList out;
  for (const QJsonValue &v : parsed(r).array()) {
    const QJsonObject o = v.toObject();
    const QString path = o["path"].toString();
    if (!o["error"].isNull())
      out << "error " + path + ": " + o["error"].toString();
    else
      out << (o["saved"].toBool() ? "saved " : "unchanged ") + path;
  }
  return out;
}

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lowercase hex, the form compared with the dump's "sha256".
QString sha256(const QByteArray &bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class Cli : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::exists(cliPath())) << cliPath().toStdString();
    ASSERT_TRUE(dir_.isValid());
  }
  // With no name the copy keeps the fixture's own file name, as "id3v24.mp3" below shows.
  QString copy(const QString &fixture, const QString &name = {}) {
    return qmktest::copyFixture(fixture, dir_, name);
  }
  QTemporaryDir dir_;
};

TEST_F(Cli, DumpDescribesEachPathInOrder) {
  const QString mp3 = copy("mp3/id3v24.mp3");
  const QString missing = dir_.filePath("missing.mp3");
  const QString flac = copy("flac/pictures.flac");
  const CliRun r = cli({"dump", "--hashes", mp3, missing, flac});
  // The missing path still gets an object in the output; it only turns the exit code to 1.
  EXPECT_EQ(r.exitCode, 1) << "a path without object fails the run";

  // Keys come in a fixed order, so the output is diffable.
  const qsizetype first = r.out.indexOf("\"path\"");
  QStringList order = {
      "\"path\"",       "\"fileName\"", "\"fileType\"",      "\"fileKind\"",      "\"fileSubType\"",
      "\"tagType\"",    "\"id3v2\"",    "\"strTagVersion\"", "\"duration\"",      "\"bitrate\"",
      "\"sampleRate\"", "\"channels\"", "\"status\"",        "\"ratingCounter\"", "\"fields\"",
      "\"custom\"",     "\"urlCustom\""};
  // Each key is searched from the previous match, so a key found before it, or not at all, fails
  // the check.
  qsizetype at = first;
  for (const QString &key : order) {
    const qsizetype next = r.out.indexOf(key, at);
    EXPECT_GE(next, at) << key.toStdString();
    at = next;
  }

  const QJsonArray items = QJsonDocument::fromJson(r.out.toUtf8()).array();
  ASSERT_EQ(items.size(), 3);
  const QJsonObject m = items[0].toObject();
  EXPECT_EQ(m["path"].toString(), mp3);
  EXPECT_EQ(m["fileName"].toString(), "id3v24.mp3");
  EXPECT_EQ(m["fileType"].toInt(), 1);
  EXPECT_EQ(m["fileKind"].toString(), "MPEG File");
  EXPECT_EQ(m["fileSubType"].toInt(), 0);
  // Only this bit is checked; other tag bits may also be set.
  EXPECT_EQ(m["tagType"].toInt() & 2, 2);
  EXPECT_EQ(m["id3v2"].toObject()["major"].toInt(), 4);
  EXPECT_EQ(m["id3v2"].toObject()["revision"].toInt(), 0);
  EXPECT_TRUE(m["strTagVersion"].isNull());
  EXPECT_EQ(m["duration"].toDouble(), 1);
  EXPECT_EQ(m["sampleRate"].toInt(), 8000);
  EXPECT_EQ(m["channels"].toInt(), 1);
  EXPECT_EQ(m["status"].toInt(), 0);
  const QJsonObject fields = m["fields"].toObject();
  EXPECT_EQ(fields["Title"].toString(), "Rich Title");
  EXPECT_EQ(fields["AlbumArtist"].toString(), QString::fromUtf16(u"Zo\u00EB Quill"));
  EXPECT_EQ(m["custom"].toObject()["My Custom"].toString(), "Custom value");
  EXPECT_EQ(m["urlCustom"].toObject()["Homepage"].toString(), "https://example.com/home");
  const QJsonArray pics = fields["AlbumImg"].toArray();
  ASSERT_EQ(pics.size(), 2);
  const QJsonObject front = pics[0].toObject();
  EXPECT_EQ(front["format"].toString(), "jpeg");
  EXPECT_EQ(front["width"].toInt(), 16);
  EXPECT_EQ(front["height"].toInt(), 16);
  const QByteArray frontBytes = bytesOf(qmktest::fixture("images/front.jpg"));
  // "bytes" is the size of the stored picture data.
  EXPECT_EQ(front["bytes"].toInt(), frontBytes.size());
  EXPECT_EQ(front["sha256"].toString(), sha256(frontBytes))
      << "the stored bytes, not a re-encoding";

  // A missing file's object holds only the path and the error.
  EXPECT_EQ(items[1].toObject(), (QJsonObject{{"path", missing}, {"error", "no such file"}}));
  const QJsonObject f = items[2].toObject();
  EXPECT_EQ(f["fileType"].toInt(), 4);
  EXPECT_EQ(f["fileKind"].toString(), "FLAC Audio File");
  EXPECT_TRUE(f["id3v2"].isObject());

  // Without --hashes there is no digest; a clean run exits 0.
  const CliRun plain = cli({"dump", mp3});
  EXPECT_EQ(plain.exitCode, 0);
  EXPECT_FALSE(plain.out.contains("sha256"));
  // No paths and an unknown option are both usage errors, exit 2.
  EXPECT_EQ(cli({"dump"}).exitCode, 2);
  EXPECT_EQ(cli({"dump", "--bogus", mp3}).exitCode, 2);
}

TEST_F(Cli, SetEditsAndSavesInPlace) {
  const QString mp3 = copy("mp3/id3v24.mp3");
  const QString flac = copy("flac/xiph.flac");
  const QString png = qmktest::fixture("images/back.png");
  // -f sets a field ("Comment=" sets it empty), -c a custom field, -u a URL custom field and
  // --picture adds an image; the same edits apply to both files.
  const CliRun r = cli({"set", "-f", "Title=New Title", "-f", "Comment=", "-c", "MINE=mine", "-u",
                        "Site=https://example.com/site", "--picture", png, mp3, flac});
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(outcomes(r), (QStringList{"saved " + mp3, "saved " + flac}));

  const QJsonObject m = dumpOne(mp3);
  EXPECT_EQ(m["fields"].toObject()["Title"].toString(), "New Title");
  EXPECT_EQ(m["fields"].toObject()["Album"].toString(), "Rich Album") << "untouched fields stay";
  EXPECT_EQ(m["custom"].toObject()["MINE"].toString(), "mine");
  EXPECT_EQ(m["urlCustom"].toObject()["Site"].toString(), "https://example.com/site");
  const QJsonArray pics = m["fields"].toObject()["AlbumImg"].toArray();
  // Two pictures were already there; the new one is appended last.
  ASSERT_EQ(pics.size(), 3);
  EXPECT_EQ(pics[2].toObject()["width"].toInt(), 16);
  EXPECT_EQ(pics[2].toObject()["format"].toString(), "jpeg") << "pictures are stored as JPEG";
  EXPECT_EQ(dumpOne(flac)["fields"].toObject()["Title"].toString(), "New Title");

  // An emptied picture list removes the pictures; a removed key leaves its ID3v2 frame alone.
  EXPECT_EQ(outcomes(cli({"set", "-F", "Title", "--clear-pictures", mp3})),
            QStringList{"saved " + mp3});
  const QJsonObject after = dumpOne(mp3);
  EXPECT_EQ(after["fields"].toObject()["Title"].toString(), "New Title");
  EXPECT_TRUE(after["fields"].toObject()["AlbumImg"].toArray().isEmpty());

  // A Xiph comment loses every field the dictionary does not hold.
  const QString removed = copy("flac/xiph.flac", "removed.flac");
  // In a Xiph comment the same -F does remove Title, while other fields remain.
  EXPECT_EQ(cli({"set", "-F", "Title", removed}).exitCode, 0);
  const QJsonObject removedFields = dumpOne(removed)["fields"].toObject();
  EXPECT_FALSE(removedFields.contains("Title"));
  EXPECT_TRUE(removedFields.contains("Artist"));
  const QString cleared = copy("flac/xiph.flac", "cleared.flac");
  EXPECT_EQ(outcomes(cli({"set", "--clear-all", cleared})), QStringList{"saved " + cleared});
  const QJsonObject clearedFields = dumpOne(cleared)["fields"].toObject();
  EXPECT_FALSE(clearedFields.contains("Title"));
  EXPECT_FALSE(clearedFields.contains("Artist"));
}

TEST_F(Cli, SetWithoutEditsOnlyStripsWhatTheSettingsSay) {
  const QString mp3 = copy("mp3/id3v1.mp3");
  const QByteArray original = bytesOf(mp3);
  // This fixture starts with tagType 1; after the stripping save it is 2.
  ASSERT_EQ(dumpOne(mp3)["tagType"].toInt(), 1);

  // The override lasts for this run only and keeps the ID3v1 tag: nothing to write.
  CliRun r = cli({"set", "--setting", "bStripID3V1INMP3=0", mp3});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(outcomes(r), QStringList{"unchanged " + mp3});
  EXPECT_EQ(bytesOf(mp3), original);
  const QString ini = QDir(qmktest::configHome()).filePath("QuillMark/QuillMark.ini");
  EXPECT_FALSE(QSettings(ini, QSettings::IniFormat).contains("bStripID3V1INMP3"));

  // The registered default strips ID3v1; the values move into ID3v2.
  r = cli({"set", mp3});
  EXPECT_EQ(outcomes(r), QStringList{"saved " + mp3});
  const QJsonObject d = dumpOne(mp3);
  EXPECT_EQ(d["tagType"].toInt(), 2);
  EXPECT_EQ(d["fields"].toObject()["Title"].toString(), "V1 Title");

  const QString plain = copy("mp3/id3v24.mp3");
  const QByteArray plainBytes = bytesOf(plain);
  // A file without an ID3v1 tag gives the stripping nothing to do, so it is not rewritten.
  EXPECT_EQ(outcomes(cli({"set", plain})), QStringList{"unchanged " + plain});
  EXPECT_EQ(bytesOf(plain), plainBytes);
}

TEST_F(Cli, SettingsForOneRun) {
  const QString mp3 = copy("mp3/id3v24.mp3");
  // The override makes this save write an ID3v2 major version 3 tag.
  const CliRun r =
      cli({"set", "--setting", "ID3V2SaveTagMajorVersionKey=3", "-f", "Title=v3", mp3});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(dumpOne(mp3)["id3v2"].toObject()["major"].toInt(), 3);
  // The next run without the override writes version 4 again, so nothing was stored.
  cli({"set", "-f", "Title=v4", mp3});
  EXPECT_EQ(dumpOne(mp3)["id3v2"].toObject()["major"].toInt(), 4) << "the override was not kept";

  // A value stored by the user is overridden too.
  QSettings store(QDir(qmktest::configHome()).filePath("QuillMark/QuillMark.ini"),
                  QSettings::IniFormat);
  store.setValue("ID3V2SaveTagMajorVersionKey", 3);
  // sync writes the file before the child process starts and reads it.
  store.sync();
  // The command-line value outranks the stored one for this run; the following run falls back to
  // the stored 3.
  cli({"set", "--setting", "ID3V2SaveTagMajorVersionKey=4", "-f", "Title=again", mp3});
  EXPECT_EQ(dumpOne(mp3)["id3v2"].toObject()["major"].toInt(), 4);
  cli({"set", "-f", "Title=stored", mp3});
  EXPECT_EQ(dumpOne(mp3)["id3v2"].toObject()["major"].toInt(), 3);
}

TEST_F(Cli, EncodingConversionIsSaved) {
  const QString mp3 = copy("mp3/legacy-latin1.mp3");
  const QByteArray original = bytesOf(mp3);
  // An unknown encoding is a usage error: exit 2, a message on stderr, and the file untouched.
  CliRun r = cli({"set", "--encoding", "no-such-code-page", mp3});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("unknown encoding")) << r.err.toStdString();
  EXPECT_EQ(bytesOf(mp3), original);

  // The legacy bytes are reread with GBK and saved, so the dump afterwards shows the converted
  // text.
  r = cli({"set", "--encoding", "GBK", mp3});
  EXPECT_EQ(outcomes(r), QStringList{"saved " + mp3});
  const QJsonObject fields = dumpOne(mp3)["fields"].toObject();
  EXPECT_EQ(fields["Title"].toString(), QString::fromUtf16(u"\u4E2D\u6587\u6807\u9898"));
  EXPECT_EQ(fields["Album"].toString(), QString::fromUtf16(u"Caf\u00E9"));
}

TEST_F(Cli, SetReportsEachFailure) {
  const QString good = copy("mp3/id3v24.mp3");
  const QString garbage = copy("bad/garbage.mp3");
  const QByteArray garbageBytes = bytesOf(garbage);
  const QString missing = dir_.filePath("missing.mp3");
  // Results keep argument order; two failures give exit 1, yet the good file is still saved.
  const CliRun r = cli({"set", "-f", "Title=x", missing, garbage, good});
  EXPECT_EQ(r.exitCode, 1);
  const QStringList lines = outcomes(r);
  ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
  EXPECT_EQ(lines[0], "error " + missing + ": no such file");
  EXPECT_TRUE(lines[1].startsWith("error " + garbage + ": ")) << lines[1].toStdString();
  // The reason after the colon is not empty.
  EXPECT_GT(lines[1].size(), QString("error " + garbage + ": ").size());
  EXPECT_EQ(lines[2], "saved " + good);

  // One object per file, always the same three members; the error is null on success.
  const QJsonArray items = parsed(r).array();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].toObject(),
            (QJsonObject{{"path", missing}, {"saved", false}, {"error", "no such file"}}));
  EXPECT_EQ(items[2].toObject(),
            (QJsonObject{{"path", good}, {"saved", true}, {"error", QJsonValue()}}));
  // The failed file is left byte for byte as it was.
  EXPECT_EQ(bytesOf(garbage), garbageBytes);

  // No "=" in -f, no paths, an unknown setting, a missing picture, a non-image picture and an
  // unknown option: each is a usage error with exit 2 and nothing on stdout.
  for (const QStringList &bad :
       {QStringList{"set", "-f", "NoEquals", good}, QStringList{"set", "-f", "Title=x"},
        QStringList{"set", "--setting", "NoSuchKey=1", good},
        QStringList{"set", "--picture", missing, good},
        QStringList{"set", "--picture", garbage, good}, QStringList{"set", "--frobnicate", good}}) {
    const CliRun b = cli(bad);
    EXPECT_EQ(b.exitCode, 2) << bad.join(' ').toStdString();
    EXPECT_TRUE(b.out.isEmpty()) << bad.join(' ').toStdString();
  }
}

TEST_F(Cli, StdoutCarriesOnlyTheResult) {
  // Files some reader complains about: an Opus stream in .ogg, other Ogg kinds, damaged
  // files, a text file and a folder.
  const QString text = dir_.filePath("notes.ogg");
  QFile f(text);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not audio at all\n");
  f.close();
  const QStringList paths = {copy("ogg/opus.ogg"),
                             copy("ogg/speex.ogg"),
                             copy("ogg/flac.oga"),
                             copy("bad/empty.flac"),
                             copy("bad/garbage.mp3"),
                             copy("bad/truncated.mp3"),
                             text,
                             dir_.path()};
  // parsed fails if any reader's message reaches stdout; every path, even the folder, must get its
  // own object, in order.
  const CliRun d = cli(QStringList{"dump", "--hashes"} + paths);
  const QJsonArray items = parsed(d).array();
  ASSERT_EQ(items.size(), paths.size()) << d.out.toStdString();
  for (qsizetype i = 0; i < paths.size(); ++i)
    EXPECT_EQ(items[i].toObject()["path"].toString(), paths[i]);

  const CliRun s = cli(QStringList{"set", "-f", "Title=x"} + paths);
  EXPECT_EQ(parsed(s).array().size(), paths.size()) << s.out.toStdString();

  // An empty run is still one JSON value; messages go to stderr only.
  EXPECT_EQ(cli({"dump", "--bogus"}).out, "");
  // --version prints its text on stdout, beginning with the tool's name.
  const CliRun v = cli({"--version"});
  EXPECT_TRUE(v.out.startsWith("quillmark-cli ")) << v.out.toStdString();
}

TEST_F(Cli, FileNamesThatAreNotUtf8) {
  // A Latin-1 "é" and a stray 0xFF: the name no UTF-8 locale can spell.
  const QByteArray raw = QFile::encodeName(dir_.path()) + "/caf\xe9-\xff.mp3";
  // The POSIX call gives the file a name made of raw bytes, bypassing QString's encoding.
  ASSERT_EQ(::rename(QFile::encodeName(copy("mp3/id3v24.mp3")).constData(), raw.constData()), 0);
  // The shell's glob hands the name over as the bytes it is.
  const auto run = [&](const QString &command) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", qmktest::configHome());
    p.setProcessEnvironment(env);
    // The folder and the tool go in as $1 and $2, with "sh" as $0, so the shell does not reparse
    // them. The command text is split into words, and the glob expands to the raw bytes.
    p.start("/bin/sh", {"-c", "cd \"$1\" && exec \"$2\" " + command + " ./*.mp3", "sh", dir_.path(),
                        cliPath()});
    EXPECT_TRUE(p.waitForFinished(60000));
    CliRun r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  };
  // Invalid bytes appear as U+FFFD in "path"; "pathBytes" carries the exact name in base64,
  // checked at the decode below.
  const QString shown = QString::fromUtf16(u"./caf\uFFFD-\uFFFD.mp3");

  CliRun r = run("set -f Title=Raw");
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  const QJsonArray saved = parsed(r).array();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(saved[0].toObject(), (QJsonObject{{"path", shown},
                                              {"pathBytes", QString("Li9jYWbpLf8ubXAz")},
                                              {"saved", true},
                                              {"error", QJsonValue()}}));
  EXPECT_EQ(QByteArray::fromBase64("Li9jYWbpLf8ubXAz"), "./caf\xe9-\xff.mp3");

  r = run("dump");
  EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
  const QJsonObject d = parsed(r).array().at(0).toObject();
  EXPECT_EQ(d["path"].toString(), shown);
  EXPECT_EQ(d["pathBytes"].toString(), "Li9jYWbpLf8ubXAz");
  // fileName is the path without its leading "./".
  EXPECT_EQ(d["fileName"].toString(), shown.mid(2));
  EXPECT_EQ(d["fields"].toObject()["Title"].toString(), "Raw");
  EXPECT_EQ(d["fields"].toObject()["Album"].toString(), "Rich Album");
  // The save replaced the file under its own name and left nothing beside it.
  QList<QByteArray> names;
  // readdir gives names as raw bytes; only "." and names starting ".." are skipped, so a leftover
  // hidden file would still be listed.
  if (DIR *d = ::opendir(QFile::encodeName(dir_.path()).constData())) {
    while (const dirent *e = ::readdir(d))
      if (e->d_name[0] != '.' || (e->d_name[1] && e->d_name[1] != '.')) names << e->d_name;
    ::closedir(d);
  }
  // A single entry, the raw name: the save left no temporary or backup file beside it.
  EXPECT_EQ(names, QList<QByteArray>{"caf\xe9-\xff.mp3"});
}

}  // namespace
