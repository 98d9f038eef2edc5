/*
 * Exercises HttpClient::shared() against a LoopbackHttpServer that records each request with its
 * target, headers and arrival time. Asynchronous gets deliver an HttpResponse to a callback; fetch
 * waits for it and checks that it ran on the main thread. getSync is refused on the main thread
 * and works on other threads. Request fields such as maxRedirects, maxBytes, timeoutMs,
 * throttleKey with minIntervalMs, and retryAfter503 each get a test showing their effect on error,
 * status, attempts or timing. Cancelling a handle or deleting the context object must keep the
 * callback from running.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <optional>
#include <thread>

#include "platform/HttpClient.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

using qmktest::LoopbackHttpServer;
using Res = LoopbackHttpServer::Response;

namespace {

HttpRequest requestTo(const LoopbackHttpServer &server, const QString &path) {
  HttpRequest r;
  r.url = QUrl(server.baseUrl() + path);
  return r;
}

// Sends one asynchronous request and waits (running the main loop) for its answer.
std::optional<HttpResponse> fetch(const HttpRequest &request, int waitMs = 10000) {
  std::optional<HttpResponse> answer;
  bool onMain = false;
  HttpClient::shared().get(request, nullptr, [&](const HttpResponse &r) {
    // Records whether the callback ran on the application's thread; this is checked only when an
    // answer arrived.
    onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
    answer = r;
  });
  // If no answer comes within waitMs, the empty optional is returned and the caller's ASSERT
  // fails.
  qmktest::waitUntil([&] { return answer.has_value(); }, waitMs);
  EXPECT_TRUE(!answer || onMain);
  return answer;
}

}  // namespace

TEST(HttpClient, GetDeliversBodyAndSendsHeadersOnTheMainThread) {
  LoopbackHttpServer server(
      [](const auto &) { return LoopbackHttpServer::text("hello", "text/plain"); });
  HttpRequest r = requestTo(server, "/a?x=1");
  r.headers.append(qMakePair(QByteArray("User-Agent"), QByteArray("Quill Mark/1 ( test )")));
  const auto answer = fetch(r);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok()) << answer->describe().toStdString();
  EXPECT_EQ(answer->body, "hello");
  // Headers are looked up by lower-case name, here and on the server side.
  EXPECT_EQ(answer->header("content-type"), "text/plain");
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_EQ(server.requests()[0].target, "/a?x=1");
  EXPECT_EQ(server.requests()[0].header("user-agent"), "Quill Mark/1 ( test )");
}

TEST(HttpClient, FollowsRedirectChains) {
  LoopbackHttpServer server([](const LoopbackHttpServer::Request &q) {
    if (q.path() == "/old") return LoopbackHttpServer::redirect(301, "/mid");
    if (q.path() == "/mid") return LoopbackHttpServer::redirect(307, "/img.jpg");
    return LoopbackHttpServer::text("JPEG", "image/jpeg");
  });
  const auto answer = fetch(requestTo(server, "/old"));
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->ok());
  EXPECT_EQ(answer->body, "JPEG");
  EXPECT_EQ(answer->finalUrl.path(), "/img.jpg");
  // One request per hop: /old, /mid, then /img.jpg.
  EXPECT_EQ(server.requests().size(), 3);

  HttpRequest bounded = requestTo(server, "/old");
  // Two hops are needed but only one is allowed, so the transfer ends as a network error rather
  // than returning a redirect.
  bounded.maxRedirects = 1;
  const auto stopped = fetch(bounded);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->error, HttpResponse::Error::Network);
}

TEST(HttpClient, FailuresOfTheTransferAreReportedAsSuch) {
  struct Case {
    const char *name;
    Res response;
    qint64 cap;
    HttpResponse::Error expected;
  };
  // A 3000-byte body against a 1000-byte cap, once with its length announced and once without, so
  // both the header check and the counting while reading must stop it.
  const Res tooBig = LoopbackHttpServer::text(QByteArray(3000, 'x'), "text/plain");
  Res tooBigUnannounced = tooBig;
  tooBigUnannounced.declaredLength = LoopbackHttpServer::kNoLength;
  Res truncated = LoopbackHttpServer::text("<metadata>", "text/xml");
  // Announces 500 bytes but sends only the ten in "<metadata>", so the early end counts as a
  // network failure.
  truncated.declaredLength = 500;
  Res silent;
  // With a 400 ms timeout, a server that never answers ends as Timeout rather than Network.
  silent.neverAnswer = true;
  const Case cases[] = {
      {"announced body over the cap", tooBig, 1000, HttpResponse::Error::TooLarge},
      {"unannounced body over the cap", tooBigUnannounced, 1000, HttpResponse::Error::TooLarge},
      {"truncated body", truncated, 1000, HttpResponse::Error::Network},
      {"server that never answers", silent, 1000, HttpResponse::Error::Timeout},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server([&](const auto &) { return c.response; });
    HttpRequest r = requestTo(server, "/x");
    r.maxBytes = c.cap;
    r.timeoutMs = 400;
    const auto answer = fetch(r);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, c.expected);
    EXPECT_FALSE(answer->ok());
    EXPECT_FALSE(answer->describe().isEmpty());
  }
  HttpRequest closedPort;
  // Port 1 on loopback has nothing listening, so the connection is refused at once.
  closedPort.url = QUrl("http://127.0.0.1:1/");
  const auto refused = fetch(closedPort);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->error, HttpResponse::Error::Network);
}

TEST(HttpClient, ThrottledRequestsStartAtLeastTheIntervalApart) {
  LoopbackHttpServer server(
      [](const auto &) { return LoopbackHttpServer::text("ok", "text/plain"); });
  int answered = 0;
  for (int i = 0; i < 3; ++i) {
    HttpRequest r = requestTo(server, QStringLiteral("/%1").arg(i));
    r.throttleKey = "svc";
    // All three share one throttle key, so each must start at least 1000 ms after the one before;
    // the checks allow 10 ms of slack.
    r.minIntervalMs = 1000;
    HttpClient::shared().get(r, nullptr, [&](const HttpResponse &) { ++answered; });
  }
  ASSERT_TRUE(qmktest::waitUntil([&] { return answered == 3; }, 8000));
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 3);
  EXPECT_GE(seen[1].atMs - seen[0].atMs, 990);
  EXPECT_GE(seen[2].atMs - seen[1].atMs, 990);
}

TEST(HttpClient, A503WithRetryAfterIsTriedOnceMoreAfterTheDelay) {
  for (const bool recovers : {true, false}) {
    SCOPED_TRACE(recovers ? "second answer 200" : "second answer 503 again");
    std::atomic<int> calls{0};
    LoopbackHttpServer server([&](const auto &) {
      // The first call is always busy; the second recovers only in the first pass of the loop.
      if (++calls == 1 || !recovers) {
        return LoopbackHttpServer::text("busy", "text/plain", 503).withHeader("Retry-After", "1");
      }
      return LoopbackHttpServer::text("fine", "text/plain");
    });
    HttpRequest r = requestTo(server, "/s");
    r.retryAfter503 = true;
    const auto answer = fetch(r);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, recovers ? 200 : 503);
    // Two attempts either way: a second 503 is returned as it is, without a third try.
    EXPECT_EQ(answer->attempts, 2);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2);
    // The retry waits the one second that Retry-After names.
    EXPECT_GE(seen[1].atMs - seen[0].atMs, 990);
  }
}

TEST(HttpClient, ACancelledRequestNeverCallsBack) {
  LoopbackHttpServer server([](const auto &) {
    Res late = LoopbackHttpServer::text("late", "text/plain");
    late.delayMs = 300;
    return late;
  });
  bool called = false;
  auto handle = HttpClient::shared().get(requestTo(server, "/slow"), nullptr,
                                         [&](const HttpResponse &) { called = true; });
  // Waits until the request is on the server, so the cancel happens while the answer is still 300
  // ms away.
  qmktest::waitUntil([&] { return !server.requests().isEmpty(); });
  handle->cancel();
  // 600 ms covers the delayed answer, which must not reach the callback.
  qmktest::waitUntil([] { return false; }, 600);
  EXPECT_FALSE(called);

  // A destroyed context drops the answer the same way.
  auto *context = new QObject;
  HttpClient::shared().get(requestTo(server, "/slow"), context,
                           [&](const HttpResponse &) { called = true; });
  delete context;
  qmktest::waitUntil([] { return false; }, 600);
  EXPECT_FALSE(called);
}

TEST(HttpClient, SyncRequestsRunOnWorkersOnly) {
  LoopbackHttpServer server(
      [](const auto &) { return LoopbackHttpServer::text("sync", "text/plain"); });
  const HttpResponse onMain = HttpClient::shared().getSync(requestTo(server, "/"));
  // A blocking call on the main thread is refused as a bad request without being sent.
  EXPECT_EQ(onMain.error, HttpResponse::Error::BadRequest);

  HttpResponse onWorker;
  std::thread worker([&] { onWorker = HttpClient::shared().getSync(requestTo(server, "/")); });
  worker.join();
  EXPECT_TRUE(onWorker.ok());
  EXPECT_EQ(onWorker.body, "sync");

  HttpResponse notWeb;
  std::thread other([&] {
    HttpRequest r;
    // A non-web scheme is refused as a bad request even on a worker thread, and no body is read.
    r.url = QUrl("file:///etc/passwd");
    notWeb = HttpClient::shared().getSync(r);
  });
  other.join();
  EXPECT_EQ(notWeb.error, HttpResponse::Error::BadRequest);
  EXPECT_TRUE(notWeb.body.isEmpty());
}

TEST(HttpClient, UpgradesPlainAddressesOfKnownHostsOnly) {
  const QStringList hosts = {"coverartarchive.org", "archive.org"};
  const struct {
    const char *in, *out;
  } cases[] = {
      {"http://coverartarchive.org/release/1/2-250.jpg",
       "https://coverartarchive.org/release/1/2-250.jpg"},
      {"http://ia800.us.archive.org/x.jpg", "https://ia800.us.archive.org/x.jpg"},
      {"http://evilarchive.org/x.jpg", "http://evilarchive.org/x.jpg"},
      {"http://example.com/x.jpg", "http://example.com/x.jpg"},
      {"https://coverartarchive.org/x", "https://coverartarchive.org/x"},
  };
  // A host matches when it equals a listed name or ends in a dot plus that name, so
  // evilarchive.org keeps http; addresses already on https pass through unchanged.
  for (const auto &c : cases)
    EXPECT_EQ(HttpClient::upgradedToHttps(QUrl(c.in), hosts).toString(), QString(c.out)) << c.in;
}
