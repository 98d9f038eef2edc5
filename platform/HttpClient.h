#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

// GET requests over libcurl for the online services. One worker thread runs every
// transfer, so neither the main thread nor the caller's thread ever waits on the network
// unless it asks to (getSync, for workers only).
//
// What every request gets, whatever the caller asks:
// - TLS verified against the system's certificates; only http and https are spoken.
// - Redirects followed up to a bound; an https request is never redirected to plain http
//   (the transfer fails instead), so a secure address stays secure to the end.
// - A connect time-out and a whole-request time-out, and a cap on the body: a body that
//   grows past the cap aborts the transfer rather than filling memory.
// - Requests that share a throttle key start at least the key's interval apart, the way
//   a service that counts requests per client asks (MusicBrainz: one a second).
// - An answer 503 with Retry-After is, when the request allows it, tried once more after
//   that delay (through the throttle again) before it is reported.
// Loopback addresses never go through a proxy.
struct HttpRequest {
  QUrl url;
  QList<QPair<QByteArray, QByteArray>> headers;  // e.g. {"User-Agent", "..."}
  int connectTimeoutMs = 10000;
  int timeoutMs = 30000;
  qint64 maxBytes = 5 * 1024 * 1024;
  int maxRedirects = 10;
  QString throttleKey;    // empty: not throttled
  int minIntervalMs = 0;  // least time between starts of requests with this key
  bool retryAfter503 = false;
  int maxRetryAfterMs = 60000;  // a longer Retry-After is reported at once

  static constexpr qint64 kTextCap = 5 * 1024 * 1024;
  static constexpr qint64 kImageCap = 20 * 1024 * 1024;
};

struct HttpResponse {
  enum class Error { None, Network, Timeout, TooLarge, Insecure, Cancelled, BadRequest };
  Error error = Error::None;
  QString errorText;  // the transfer's failure, empty when the server answered
  int status = 0;     // HTTP status of the last answer; 0 when none came
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;  // of the last answer, names lower case
  QUrl finalUrl;
  int attempts = 0;  // 2 when a 503 was tried again

  bool ok() const { return error == Error::None && status >= 200 && status < 300; }
  QByteArray header(const QByteArray &lowerCaseName) const;
  // The failure as one line for a status text or log: the transfer error, or "HTTP 404".
  QString describe() const;
};

// Cancels one request. After cancel() on the main thread the callback is never called;
// from another thread, it may still be called if it was already on its way.
class HttpRequestHandle {
 public:
  void cancel() { cancelled_.store(true); }
  bool isCancelled() const { return cancelled_.load(); }

 private:
  std::atomic<bool> cancelled_{false};
};
using HttpRequestHandlePtr = std::shared_ptr<HttpRequestHandle>;

class HttpClient {
 public:
  using Callback = std::function<void(const HttpResponse &)>;

  static HttpClient &shared();

  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient &) = delete;
  HttpClient &operator=(const HttpClient &) = delete;

  // Starts the request and returns at once; callback runs on the main thread, unless
  // the handle was cancelled or context (when given) was destroyed first.
  HttpRequestHandlePtr get(const HttpRequest &request, QObject *context, Callback callback);
  // Runs the request and waits for its answer. For worker threads; on the main thread it
  // would freeze the window, so it is refused there (an error answer).
  HttpResponse getSync(const HttpRequest &request, const HttpRequestHandlePtr &handle = {});

  // Upgrades an http address to https when its host is one of hosts (or a sub-domain).
  static QUrl upgradedToHttps(const QUrl &url, const QStringList &hosts);

 private:
  struct Worker;
  std::unique_ptr<Worker> worker_;
};
