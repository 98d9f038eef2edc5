/*
 * Tests the MusicBrainz cover-art lookup against a loopback server. A release id becomes a
 * /release/<id> request, and the callback gets the id back along with either the first image's
 * addresses or an error. A newer request on the same fetcher drops the answer to an older one that
 * is still pending.
 */
#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "online/VXMusicBrainzCoverArtFetcher.h"

using onlinetest::answer;
using qmktest::LoopbackHttpServer;

namespace {
LoopbackHttpServer::Response json(const QByteArray &body, int status = 200) {
  return LoopbackHttpServer::text(body, "application/json", status);
}

// Holds the callback's arguments; calls counts the invocations, so the wait ends at the first
// answer.
struct Outcome {
  QString releaseId;
  std::optional<VXMBCoverArtItem> item;
  QMKError error;
  int calls = 0;
};
}  // namespace

TEST(CoverArtFetcher, AnswersTheFirstPictureOrTheFailure) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request &q) {
    if (q.path() == "/release/two") return json(answer("coverart-two-images.json"));
    // The 307 redirect must be followed, and it then gives the same answer as two.
    if (q.path() == "/release/moved") return LoopbackHttpServer::redirect(307, "/release/two");
    if (q.path() == "/release/bare")
      return json(R"({"images":[{"image":"https://coverartarchive.org/release/bare/1.png"}]})");
    if (q.path() == "/release/none") return json(R"({"images":[]})");
    if (q.path() == "/release/html") return json("<html><body>Service down</body></html>");
    return json("Not Found", 404);
  });
  onlinetest::useServer(server);
  // An empty image list, or HTML sent as JSON, is still a success with empty addresses; only the
  // 404 gives no item. bare lists no thumbnails, so only its large address is filled.
  const struct {
    const char *id;
    bool ok;
    const char *large, *largeThumb, *smallThumb;
  } cases[] = {
      {"two", true, "https://coverartarchive.org/release/rel-1/1001.jpg",
       "https://coverartarchive.org/release/rel-1/1001-500.jpg",
       "https://coverartarchive.org/release/rel-1/1001-250.jpg"},
      {"moved", true, "https://coverartarchive.org/release/rel-1/1001.jpg",
       "https://coverartarchive.org/release/rel-1/1001-500.jpg",
       "https://coverartarchive.org/release/rel-1/1001-250.jpg"},
      {"bare", true, "https://coverartarchive.org/release/bare/1.png", "", ""},
      {"none", true, "", "", ""},
      {"html", true, "", "", ""},
      {"missing", false, "", "", ""},
  };
  VXMusicBrainzCoverArtFetcher fetcher;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    Outcome out;
    fetcher.fetchImageWithReleaseID(c.id,
                                    [&](const QString &id, const auto &item, const QMKError &e) {
                                      // Assigning the whole struct records the latest call and
                                      // keeps the running count.
                                      out = {id, item, e, out.calls + 1};
                                    });
    ASSERT_TRUE(qmktest::waitUntil([&] { return out.calls > 0; }));
    EXPECT_EQ(out.releaseId, c.id);
    EXPECT_EQ(out.item.has_value(), c.ok);
    if (!c.ok) {
      // The HTTP status of the failed request becomes the error code.
      EXPECT_EQ(out.error.code, 404);
      continue;
    }
    EXPECT_EQ(out.item->largeImageUrl, c.large);
    EXPECT_EQ(out.item->largeThumbnail, c.largeThumb);
    EXPECT_EQ(out.item->smallThumbnail, c.smallThumb);
  }
}

TEST(CoverArtFetcher, ANewRequestDropsTheAnswerOfTheOldOne) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request &q) {
    // mid(9) drops "/release/", so each answer names its own release id.
    auto r = json(R"({"images":[{"image":"https://x/)" + q.path().mid(9) + R"(.jpg"}]})");
    // Only slow is delayed by 300 ms, so its answer would reach the fetcher after fast's.
    if (q.path() == "/release/slow") r.delayMs = 300;
    return r;
  });
  onlinetest::useServer(server);
  VXMusicBrainzCoverArtFetcher fetcher;
  QStringList answered;
  const auto note = [&](const QString &id, const auto &, const QMKError &) { answered << id; };
  fetcher.fetchImageWithReleaseID("slow", note);
  // Waiting until the first request reaches the server makes sure slow is in flight before fast
  // replaces it.
  ASSERT_TRUE(qmktest::waitUntil([&] { return !server.requests().isEmpty(); }));
  fetcher.fetchImageWithReleaseID("fast", note);
  // 700 ms is longer than slow's delay, so a late answer to slow would have time to be recorded.
  qmktest::waitUntil([] { return false; }, 700);
  EXPECT_EQ(answered, QStringList({"fast"}));
}
