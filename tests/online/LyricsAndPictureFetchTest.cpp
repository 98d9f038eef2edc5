// The album-picture and lyric lookups against a loopback server, and their pure pieces.
#include <gtest/gtest.h>

#include <thread>

#include "OnlineTestSupport.h"
#include "compnents/Shared/GlobalFun.h"
#include "online/OnlineAlbumImgLRCFetcher.h"

using qmktest::LoopbackHttpServer;
namespace F = OnlineAlbumImgLRCFetcher;

namespace {

// The lookups wait for their answers, so they run off the main thread, as in the batch.
template <typename Fn>
F::Result offMainThread(Fn fn) {
  // prepareOnMainThread runs on the calling thread before the lookup starts. The lookup then
  // blocks inside the worker, and join makes the caller wait, so result is read only after it has
  // been written.
  F::prepareOnMainThread();
  F::Result result;
  std::thread worker([&] { result = fn(); });
  worker.join();
  return result;
}

// Points the Last.fm, lrclib and QianQian addresses at the loopback server, picks the lyric
// source, turns trimming on and sets a key.
void useServerForLyrics(const LoopbackHttpServer &server, const QString &source) {
  UserDefaults &defaults = UserDefaults::standard();
  defaults.setString(server.baseUrl(), F::kLastFmBaseURL);
  defaults.setString(server.baseUrl(), F::kLrclibBaseURL);
  defaults.setString(server.baseUrl(), F::kQianQianBaseURL);
  defaults.setString(source, F::kLyricsSource);
  defaults.setBool(true, QStringLiteral("TrimLRCTime"));
  defaults.setString(QStringLiteral("0123456789abcdef0123456789abcdef"), F::kLastFmAPIKey);
}

LoopbackHttpServer::Response json(const QByteArray &body, int status = 200) {
  return LoopbackHttpServer::text(body, "application/json", status);
}

// Holds two extralarge images with other sizes between them; the fetcher must take the last
// extralarge one, whose address is http.
const QByteArray kAlbumInfo = R"(<?xml version="1.0" encoding="utf-8"?>
<lfm status="ok"><album><name>Rock &amp; Roll</name>
<image size="small">https://lastfm.freetls.fastly.net/i/u/34s/a.png</image>
<image size="extralarge">https://lastfm.freetls.fastly.net/i/u/300x300/first.png</image>
<image size="mega">https://lastfm.freetls.fastly.net/i/u/mega.png</image>
<image size="extralarge">http://lastfm.freetls.fastly.net/i/u/300x300/last.png</image>
</album></lfm>)";

}  // namespace

// Each case gives an artist, a title and an id, and the code string expected for them.
TEST(LyricCode, QianQianCodeAndUtf16Form) {
  struct Case {
    const char *artist, *title;
    quint32 id;
    const char *code;
  } cases[] = {
      {"", "", 0, "0"},
      {"abc", "", 1, "252405022"},
      {"ab", "cd", 12345, "1763906798"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(F::CreateQianQianCode(c.artist, c.title, c.id), c.code) << c.artist << c.title;
  // utf16string writes each UTF-16 code unit as two bytes, low byte first, in hex: a is 0x0061 and
  // becomes 6100, and U+4E2D becomes 2d4e.
  EXPECT_EQ(F::utf16string(QStringLiteral("acdc")), "6100630064006300");
  EXPECT_EQ(F::utf16string(QStringLiteral("\u00e9\u4e2d")), "e9002d4e");

  // The search normalises spaces and apostrophes away and lower-cases.
  const QByteArray url =
      F::qianQianSearchURL(QStringLiteral("It's"), QStringLiteral("AC DC")).toEncoded();
  EXPECT_TRUE(url.endsWith("/dll/lyricsvr.dll?sh?Artist=" + F::utf16string("acdc").toLatin1() +
                           "&Title=" + F::utf16string("its").toLatin1() + "&Flags=0"))
      << url.constData();
}

// With trim false the input comes back unchanged. With trim true, bracketed tags are removed and
// whitespace at either end is stripped, so the newline left before Line one goes too.
TEST(LyricCode, TrimmingTagsFromLyrics) {
  struct Case {
    const char *in, *out;
    bool trim;
  } cases[] = {
      {"[ti:Song]\n[00:12.30]Line one", "Line one", true},
      {"[ti:Song]\n[00:12.30]Line one", "[ti:Song]\n[00:12.30]Line one", false},
      {"  plain words \n", "plain words", true},
      // A "]" before any "[" is text; an unclosed "[" stays.
      {"a] b [x]c [open", "a] b c [open", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(GlobalFun::trimUselessInfoInLRC(QString::fromUtf8(c.in), c.trim),
              QString::fromUtf8(c.out))
        << c.in;
}

// Yesterday finds index 1 even though that candidate's title has a suffix and its artist lacks
// "The". The lower-case title fails, an empty title never matches, and pickBest falls back to the
// first item when nothing matches.
TEST(LyricCode, CandidateMatching) {
  const QList<LRCSelectItem> items = {{"Help!", "The Beatles"},
                                      {"Yesterday (Remastered)", "Beatles"}};
  EXPECT_EQ(F::matchingCandidate(items, "Yesterday", "The Beatles"), 1);
  EXPECT_EQ(F::matchingCandidate(items, "yesterday", "The Beatles"), -1);  // case matters
  EXPECT_EQ(F::matchingCandidate(items, "", "The Beatles"), -1);
  EXPECT_EQ(F::pickBest(items, "Something", "Else"), 0);
}

// The artist and album contain &, = and /, and the server must read them back exactly, so each
// value is escaped as a query value. The api_key the server sees is the configured one, not the
// text inside the artist.
TEST(AlbumPictureFetch, EachValueEscapedAndTheLastExtraLargeTaken) {
  LoopbackHttpServer server(
      [](const auto &) { return LoopbackHttpServer::text(kAlbumInfo, "text/xml"); });
  useServerForLyrics(server, "lrclib");
  const F::Result r = offMainThread(
      [] { return F::fetchAlbumImgWithArtist("AC/DC &api_key=evil", "Rock & Roll = Fun"); });
  ASSERT_EQ(r.status, F::Result::Found) << qPrintable(r.error);
  // The http address of a known host is taken over https.
  EXPECT_EQ(r.value, "https://lastfm.freetls.fastly.net/i/u/300x300/last.png");
  // Only one request is made: the picture's address is returned, not downloaded.
  ASSERT_EQ(server.requests().size(), 1);
  const auto seen = server.requests()[0];
  EXPECT_EQ(seen.path(), "/2.0/");
  EXPECT_EQ(seen.query("method"), "album.getinfo");
  EXPECT_EQ(seen.query("api_key"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(seen.query("artist"), "AC/DC &api_key=evil");
  EXPECT_EQ(seen.query("album"), "Rock & Roll = Fun");
}

// Last.fm's error reply, the known placeholder image and an empty image element are NotFound. A
// server error, an HTML page, bytes that are not XML, and a document declaring an external entity
// are Failed.
TEST(AlbumPictureFetch, AnswersThatAreNotAPicture) {
  struct Case {
    const char *name;
    LoopbackHttpServer::Response response;
    F::Result::Status status;
  } cases[] = {
      {"unknown album",
       LoopbackHttpServer::text(
           R"(<lfm status="failed"><error code="6">Album not found</error></lfm>)", "text/xml",
           400),
       F::Result::NotFound},
      {"placeholder",
       LoopbackHttpServer::text(
           R"(<lfm status="ok"><album><image size="extralarge">https://lastfm.freetls.fastly.net/i/u/300x300/2a96cbd8b46e442fc41c2b86b821562f.png</image></album></lfm>)",
           "text/xml"),
       F::Result::NotFound},
      {"no picture",
       LoopbackHttpServer::text(
           R"(<lfm status="ok"><album><image size="extralarge"></image></album></lfm>)",
           "text/xml"),
       F::Result::NotFound},
      {"server error", LoopbackHttpServer::text("oops", "text/plain", 500), F::Result::Failed},
      {"html page", LoopbackHttpServer::text("<html><body>Maintenance</body></html>", "text/html"),
       F::Result::Failed},
      {"garbage", LoopbackHttpServer::text("\x01\x02 not xml", "text/xml"), F::Result::Failed},
      {"entity trick",
       LoopbackHttpServer::text(
           R"(<?xml version="1.0"?><!DOCTYPE lfm [<!ENTITY x SYSTEM "file:///etc/passwd">]><lfm status="ok"><album><image size="extralarge">&x;</image></album></lfm>)",
           "text/xml"),
       F::Result::Failed},
  };
  for (const Case &c : cases) {
    // Each case gets a new server, and so a new address, which is why useServerForLyrics is called
    // again every time.
    LoopbackHttpServer server([&](const auto &) { return c.response; });
    useServerForLyrics(server, "lrclib");
    const F::Result r = offMainThread([] { return F::fetchAlbumImgWithArtist("A", "B"); });
    EXPECT_EQ(r.status, c.status) << c.name << ": " << qPrintable(r.value + r.error);
  }

  // Without a key nothing is sent and the user is told what is missing.
  LoopbackHttpServer server([](const auto &) { return json("{}"); });
  useServerForLyrics(server, "lrclib");
  // useServerForLyrics sets a key, so the key is cleared after it, leaving the fetch with none.
  UserDefaults::standard().setString(QString(), F::kLastFmAPIKey);
  const F::Result r = offMainThread([] { return F::fetchAlbumImgWithArtist("A", "B"); });
  EXPECT_EQ(r.status, F::Result::Failed);
  EXPECT_TRUE(r.error.contains("API key"));
  EXPECT_TRUE(server.requests().isEmpty());
}

TEST(LyricsFetch, LrclibExactThenSearch) {
  // The exact lookup knows the first song; the second only the search finds, among others.
  LoopbackHttpServer server([](const LoopbackHttpServer::Request &req) {
    // The exact lookup matches only on title, album and a duration in seconds; anything else gets
    // a 404, after which the fetcher's search requests are answered by the rest of the handler.
    if (req.path() == "/api/get") {
      if (req.query("track_name") == "Rock & Roll" && req.query("album_name") == "IV" &&
          req.query("duration") == "220")
        return json(R"({"trackName":"Rock & Roll","artistName":"Led Zeppelin",
                        "plainLyrics":"It's been a long time","syncedLyrics":"[00:01.00]x"})");
      return json(R"({"code":404,"name":"TrackNotFound"})", 404);
    }
    if (req.query("track_name") == "Only Synced")
      return json(R"([{"trackName":"Only Synced","artistName":"Band",
                       "plainLyrics":null,"syncedLyrics":"[00:01.00]First\n[00:02.00]Second"}])");
    if (req.query("track_name") == "Instrumental")
      return json(R"([{"trackName":"Instrumental","artistName":"Band","instrumental":true}])");
    if (req.query("track_name") == "Broken") return json("[{", 200);
    if (req.query("track_name") == "Down") return json("{}", 500);
    if (req.query("track_name") == "Ambiguous")
      return json(R"([{"trackName":"Other","artistName":"X","plainLyrics":"one"},
                      {"trackName":"Another","artistName":"Y","plainLyrics":"two"}])");
    return json("[]");
  });
  useServerForLyrics(server, "lrclib");

  F::Result r =
      offMainThread([] { return F::fetchLRCWithTitle("Rock & Roll", "Led Zeppelin", "IV", 220); });
  ASSERT_EQ(r.status, F::Result::Found) << qPrintable(r.error);
  EXPECT_EQ(r.value, "It's been a long time");
  // The exact lookup found the song, so no search request follows.
  EXPECT_EQ(server.requests().size(), 1);

  r = offMainThread([] { return F::fetchLRCWithTitle("Only Synced", "Band", "", 0); });
  EXPECT_EQ(r.status, F::Result::Found);
  EXPECT_EQ(r.value, "First\nSecond");  // synced lyrics, trimmed as the setting says

  struct Case {
    const char *title;
    F::Result::Status status;
  } cases[] = {{"Nothing Here", F::Result::NotFound},
               {"Instrumental", F::Result::NotFound},
               {"Broken", F::Result::Failed},
               {"Down", F::Result::Failed}};
  for (const Case &c : cases) {
    r = offMainThread([&] { return F::fetchLRCWithTitle(c.title, "Band", "Album", 100); });
    EXPECT_EQ(r.status, c.status) << c.title;
    EXPECT_TRUE(r.value.isEmpty()) << c.title;
  }

  // Several candidates and none matching: the chooser decides; without one the first wins.
  QList<LRCSelectItem> offered;
  // The chooser gets every candidate and returns an index; returning 1 selects the second, whose
  // lyrics are two.
  r = offMainThread([&] {
    return F::fetchLRCWithTitle(
        "Ambiguous", "Band", "", 0,
        [&](const QList<LRCSelectItem> &items, const QString &, const QString &) {
          offered = items;
          return 1;
        });
  });
  EXPECT_EQ(offered.size(), 2);
  EXPECT_EQ(r.value, "two");
  r = offMainThread([&] {
    return F::fetchLRCWithTitle("Ambiguous", "Band", "", 0,
                                [](const auto &, const auto &, const auto &) { return -1; });
  });
  // A chooser that returns -1 has picked nothing, so the result is NotFound.
  EXPECT_EQ(r.status, F::Result::NotFound);
  r = offMainThread([] { return F::fetchLRCWithTitle("Ambiguous", "Band", "", 0); });
  EXPECT_EQ(r.value, "one");
}

TEST(LyricsFetch, QianQianSearchCodeAndDownload) {
  // The handler captures these by reference, so later cases change the download reply without
  // building a new server.
  QByteArray lyricsBody = "[ti:Yesterday]\n[00:01.00]Yesterday, all my troubles";
  int downloadStatus = 200;
  LoopbackHttpServer server([&](const LoopbackHttpServer::Request &req) {
    // Targets containing ?sh? are searches; every other target is the download.
    if (req.target.contains("?sh?"))
      return LoopbackHttpServer::text(
          R"xml(<?xml version="1.0" encoding="UTF-8"?><result>
               <lrc id="77" artist="Someone" title="Other Song"></lrc>
               <lrc id="12345" artist="ab" title="cd Yesterday (Remastered)"></lrc>
             </result>)xml",
          "text/xml");
    return LoopbackHttpServer::text(lyricsBody, "text/plain", downloadStatus);
  });
  useServerForLyrics(server, "qianqian");

  // Only id 12345 has artist ab and a title containing Yesterday, so it is picked, and its code is
  // sent with the download.
  F::Result r = offMainThread([] { return F::fetchLRCWithTitle("Yesterday", "ab", "", 0); });
  ASSERT_EQ(r.status, F::Result::Found) << qPrintable(r.error);
  EXPECT_EQ(r.value, "Yesterday, all my troubles");
  ASSERT_EQ(server.requests().size(), 2);
  EXPECT_TRUE(server.requests()[1].target.endsWith(
      "?dl?Id=12345&Code=" +
      F::CreateQianQianCode("ab", "cd Yesterday (Remastered)", 12345).toLatin1()))
      << server.requests()[1].target.constData();

  // The server's error reply, an empty body or an error status is nothing found.
  for (const QByteArray &body :
       {QByteArray("<?xml version=\"1.0\"?><error>no</error>"), QByteArray("  \n"),
        QByteArray("<html><body>Not Found</body></html>")}) {
    lyricsBody = body;
    r = offMainThread([] { return F::fetchLRCWithTitle("Yesterday", "ab", "", 0); });
    EXPECT_EQ(r.status, F::Result::NotFound) << body.constData();
  }
  lyricsBody = "words";
  // Even a 404 on the download is NotFound, whereas lrclib's 500 gives Failed.
  downloadStatus = 404;
  r = offMainThread([] { return F::fetchLRCWithTitle("Yesterday", "ab", "", 0); });
  EXPECT_EQ(r.status, F::Result::NotFound);
}
