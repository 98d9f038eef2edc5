/*
 * Runs VXMusicBrainzClient against a LoopbackHttpServer that useServer installs as the service
 * base URL, and checks both what it sends and what it hands back. Each test starts an asynchronous
 * request with a callback and spins the event loop through qmktest::waitUntil until the callback
 * has run. The tests cover query escaping and the User-Agent, the include list and redirect of a
 * release lookup, the status carried by failures, and the spacing of requests sent in a row.
 */
#include <gtest/gtest.h>

#include <optional>

#include "OnlineTestSupport.h"
#include "compnents/Shared/GlobalFun.h"
#include "online/VXMBQuery.h"
#include "online/VXMusicBrainzClient.h"

using onlinetest::answer;
using onlinetest::xml;
using qmktest::LoopbackHttpServer;

namespace {

// Collects one callback's outcome; done turns true only after the callback has run, which is what
// searchNow waits for.
struct SearchResult {
  std::optional<VXMBSearchAnswer> answer;
  QMKError error;
  bool done = false;
};

SearchResult searchNow(const QString &query) {
  SearchResult out;
  // The answer pointer is null on failure, so it is copied out only when set; the error is kept
  // either way.
  VXMusicBrainzClient::search(query, nullptr, [&](const VXMBSearchAnswer *a, const QMKError &e) {
    if (a) out.answer = *a;
    out.error = e;
    out.done = true;
  });
  // Waits up to 15 seconds while the event loop runs; a search that never calls back fails here
  // and comes back with done still false.
  EXPECT_TRUE(qmktest::waitUntil([&] { return out.done; }, 15000));
  return out;
}

}  // namespace

TEST(MusicBrainzClient, SearchSendsTheQueryEscapedWithTheUserAgent) {
  LoopbackHttpServer server([](const auto &) { return xml(answer("search-several.xml")); });
  onlinetest::useServer(server);
  // The contact stored here reappears inside the User-Agent checked at the end.
  UserDefaults::standard().setString("me@example.org", "MusicBrainzContact");
  const QString query = VXMBQuery::build("12\" Mix & more+", "A/B", "C?#");
  const SearchResult r = searchNow(query);
  ASSERT_TRUE(r.answer);
  EXPECT_EQ(r.answer->recordings.size(), 3);

  ASSERT_EQ(server.requests().size(), 1);
  const auto seen = server.requests()[0];
  EXPECT_EQ(seen.path(), "/ws/2/recording/");
  // query() gives the decoded value, so equality shows that the escaping round-trips; the raw
  // bytes are checked separately below.
  EXPECT_EQ(seen.query("query"), query);
  EXPECT_EQ(seen.query("limit"), "10");
  EXPECT_EQ(seen.query("offset"), "0");
  EXPECT_EQ(seen.query("client"), "Quillmark");
  const QByteArray rawQuery = seen.target.mid(seen.target.indexOf('?') + 1);
  // None of these may appear literally in the raw query string: quote, space, plus, slash,
  // question mark, hash and colon.
  for (const char c : QByteArray("\" +/?#:")) {
    EXPECT_FALSE(rawQuery.contains(c)) << "unescaped " << c;
  }
  EXPECT_EQ(seen.header("user-agent"),
            "Quill Mark/" + GlobalFun::getAppVersion().toUtf8() + " ( me@example.org )");
}

TEST(MusicBrainzClient, LookupAsksForTheReleaseWithItsIncludesAndFollowsAMergedId) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request &q) {
    // The old id answers 301 and points to rel-1 with the same query string, so the followed
    // request keeps every parameter.
    if (q.path() == "/ws/2/release/old-id/")
      return LoopbackHttpServer::redirect(
          301, "/ws/2/release/rel-1/?" + q.target.mid(q.target.indexOf('?') + 1));
    return xml(answer("release-two-discs.xml"));
  });
  onlinetest::useServer(server);
  std::optional<VXMBRelease> got;
  bool done = false;
  VXMusicBrainzClient::lookupRelease("old-id", nullptr,
                                     [&](const VXMBRelease *r, const QMKError &) {
                                       if (r) got = *r;
                                       done = true;
                                     });
  ASSERT_TRUE(qmktest::waitUntil([&] { return done; }, 15000));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->id, "rel-1");
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2);
  // Includes are joined with '+'; sorting makes the check independent of their order.
  QStringList inc = seen[0].query("inc").split(u'+');
  inc.sort();
  EXPECT_EQ(inc, QStringList({"aliases", "artist-credits", "artist-rels", "artists", "isrcs",
                              "labels", "media", "ratings", "recording-level-rels", "recordings",
                              "release-groups", "work-level-rels", "work-rels"}));
  EXPECT_EQ(seen[0].query("limit"), "25");
}

// With Retry-After 0 the 503 is tried once more and is answered with 503 again, hence "busy
// twice". A body that is not XML fails with code 0, since no HTTP status explains it.
TEST(MusicBrainzClient, FailuresCarryTheHttpStatus) {
  const struct {
    const char *name;
    LoopbackHttpServer::Response response;
    int code;
  } cases[] = {
      {"busy twice", xml("<error/>", 503).withHeader("Retry-After", "0"), 503},
      {"not found", xml("<error/>", 404), 404},
      {"garbage", xml("<html>oops"), 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server([&](const auto &) { return c.response; });
    onlinetest::useServer(server);
    const SearchResult r = searchNow("\"x\"");
    EXPECT_FALSE(r.answer);
    EXPECT_EQ(r.error.code, c.code);
    EXPECT_FALSE(r.error.message.isEmpty());
  }
}

TEST(MusicBrainzClient, RequestsInARowStartASecondApart) {
  LoopbackHttpServer server([](const auto &) { return xml(answer("search-none.xml")); });
  onlinetest::useServer(server);
  int done = 0;
  for (int i = 0; i < 3; ++i)
    VXMusicBrainzClient::search("\"x\"", nullptr,
                                [&](const VXMBSearchAnswer *, const QMKError &) { ++done; });
  ASSERT_TRUE(qmktest::waitUntil([&] { return done == 3; }, 15000));
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3);
  // Three requests queued together must start a second apart, so the third comes about 2000 ms
  // after the first; the check allows 10 ms of timing slack.
  EXPECT_GE(seen[2].atMs - seen[0].atMs, 1990);
}
