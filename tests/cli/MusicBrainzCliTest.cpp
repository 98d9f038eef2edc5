// quillmark-cli musicbrainz against a MusicBrainz and cover-art server on 127.0.0.1.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

using qmktest::LoopbackHttpServer;

namespace {

// Reads a response body from the online fixtures; a fixture that cannot be opened gives an empty
// body.
QByteArray answer(const QString &name) {
  QFile f(qmktest::fixture("online/" + name));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// exitCode stays -1 and json stays empty when the run timed out.
struct CliRun {
  int exitCode = -1;
  QJsonObject json;
  QByteArray out, err;
};

// Starts the musicbrainz command with both base URLs set to the loopback server, so each lookup
// and cover request reaches serve or a test's handler. The two setting pairs come before the
// test's own arguments.
CliRun musicbrainz(const LoopbackHttpServer &server, const QStringList &args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), qmktest::configHome());
  p.setProcessEnvironment(env);
  // A QMK_BINARY_DIR variable, when set, overrides the built-in path of the tool.
  const QString binaryDir = qEnvironmentVariable("QMK_BINARY_DIR");
  p.start(binaryDir.isEmpty() ? QStringLiteral(QMK_CLI_PATH) : binaryDir + "/cli/quillmark-cli",
          QStringList{"musicbrainz", "--setting", "MusicBrainzBaseURL=" + server.baseUrl(),
                      "--setting", "CoverArtBaseURL=" + server.baseUrl()} +
              args);
  CliRun r;
  // After 60 s the tool is killed and reaped, and the default CliRun comes back, so exit-code
  // checks fail instead of hanging.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitCode();
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  // All of stdout is parsed as one JSON object; output that is not a JSON object gives an empty
  // object, whose fields read as empty strings, 0 or false.
  r.json = QJsonDocument::fromJson(r.out).object();
  return r;
}

// A copy of the FLAC fixture that reads as the third track of the release.
QString trackFile(const QTemporaryDir &dir) {
  // Gives the copy the title, artist and album that the search query is built from, plus a BARCODE
  // that later tests expect to survive.
  const QString path = qmktest::copyFixture("flac/xiph.flac", dir);
  auto f = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  f->setTitle("Third Song");
  f->setArtist("Band B");
  f->setAlbum("Mixed Bag");
  f->dicCustomTags().insert("BARCODE", "file-barcode");
  f->setStatus(QMKAudioFile::Modified);
  EXPECT_TRUE(f->saveNew(path));
  return path;
}

// Paths are matched exactly, trailing slash included. The search answer depends on the test, both
// release ids share one two-disc release, and only rel-1 has cover art; any other path gets 404.
LoopbackHttpServer::Response serve(const LoopbackHttpServer::Request &q, const QByteArray &search) {
  const auto xml = [](const QByteArray &body) {
    return LoopbackHttpServer::text(body, "application/xml");
  };
  if (q.path() == "/ws/2/recording/") return xml(answer(search));
  if (q.path() == "/ws/2/release/rel-1/" || q.path() == "/ws/2/release/rel-2/")
    return xml(answer("release-two-discs.xml"));
  if (q.path() == "/release/rel-1")
    return LoopbackHttpServer::text(answer("coverart-two-images.json"), "application/json");
  return LoopbackHttpServer::text("Not Found", "text/plain", 404);
}

}  // namespace

// The query quotes the title and adds artist and release terms from the file's tags. The release's
// third track makes defaultRow 3 and the track value "03/03".
TEST(MusicBrainzCli, LooksTheFileUpAndPrintsWhatTheWindowShows) {
  QTemporaryDir dir;
  const QString path = trackFile(dir);
  LoopbackHttpServer server([](const auto &q) { return serve(q, "search-one.xml"); });
  const CliRun r = musicbrainz(server, {path});
  ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_EQ(r.json["query"].toString(),
            "\"Third Song\" AND artist:\"Band B\" AND release:\"Mixed Bag\"");
  const QJsonArray results = r.json["results"].toArray();
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0].toObject()["trackname"].toString(), "Third Song");
  EXPECT_EQ(results[0].toObject()["type"].toString(), "Compilation,Album");
  EXPECT_EQ(results[0].toObject()["recordingId"].toString(), "rec-3");
  const QJsonObject release = r.json["release"].toObject();
  EXPECT_EQ(release["id"].toString(), "rel-1");
  EXPECT_EQ(release["media"].toArray().size(), 2);
  EXPECT_EQ(r.json["defaultRow"].toInt(), 3);
  const QJsonObject values = r.json["values"].toObject();
  EXPECT_EQ(values["Track"].toString(), "03/03");
  EXPECT_EQ(values["Composer"].toString(), "Anna Xavier,Ben Young");
  EXPECT_EQ(values["MusicBrainz Album Id"].toString(), "rel-1");
  EXPECT_FALSE(values.contains("BARCODE"));  // empty at MusicBrainz
  // The thumbnail URL is the one in the cover-art answer; it is not rewritten to the loopback base
  // URL.
  EXPECT_EQ(r.json["coverArt"].toObject()["smallThumbnail"].toString(),
            "https://coverartarchive.org/release/rel-1/1001-250.jpg");
}

// --pick 1 with --apply saves the chosen result into the file, which is then read back. BARCODE
// keeps the file's own value, since the release leaves it empty.
TEST(MusicBrainzCli, ApplyWritesTheValuesAndKeepsWhatMusicBrainzLacks) {
  QTemporaryDir dir;
  const QString path = trackFile(dir);
  LoopbackHttpServer server([](const auto &q) { return serve(q, "search-several.xml"); });
  const CliRun r = musicbrainz(server, {"--pick", "1", "--apply", path});
  ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
  EXPECT_TRUE(r.json["saved"].toBool());
  auto f = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  EXPECT_EQ(f->track(), "03/03");
  EXPECT_EQ(f->discNumber(), "01/02");
  EXPECT_EQ(f->albumArtist(), "Various Artists");
  EXPECT_EQ(f->partOfCompilation(), "1");
  EXPECT_EQ(f->dicCustomTags().value("MusicBrainz Album Id"), "rel-1");
  EXPECT_EQ(f->dicCustomTags().value("MusicBrainz Release Track Id"), "rec-3");
  EXPECT_EQ(f->dicCustomTags().value("BARCODE"), "file-barcode");
}

// In each case the server gives the same response to every request, and the tool must exit with 1
// and put the expected text in the JSON error field.
TEST(MusicBrainzCli, FailuresPrintAnErrorAndExitNonZero) {
  QTemporaryDir dir;
  const QString path = trackFile(dir);
  const struct {
    const char *name;
    LoopbackHttpServer::Response response;
    const char *says;
  } cases[] = {
      {"no result", LoopbackHttpServer::text(answer("search-none.xml"), "application/xml"),
       "Did not find any similar tracks."},
      {"busy", LoopbackHttpServer::text("<error/>", "text/xml", 503).withHeader("Retry-After", "0"),
       "Please try again later"},
      {"bad XML", LoopbackHttpServer::text("<metadata><recording-list>", "application/xml"),
       "Did not find any similar tracks.("},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The handler captures c by reference; it is valid because each server is built and destroyed
    // within the same loop pass.
    LoopbackHttpServer server([&](const auto &) { return c.response; });
    const CliRun r = musicbrainz(server, {path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.json["error"].toString().contains(c.says)) << r.out.toStdString();
  }
}
