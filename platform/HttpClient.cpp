/*
 * Runs GET requests on one background thread that drives a libcurl multi handle. get and getSync
 * wrap each request in a Job and submit it to the Worker's locked incoming queue. The worker loop
 * moves jobs to its waiting queue, starts those whose retry time and throttle interval have
 * passed, pumps curl, and passes finished transfers to finished, which turns curl results into
 * HttpResponse errors or requeues one 503 retry. A Job's done runs on the worker thread; get's
 * version posts the callback to the main thread and drops it when the handle is cancelled or the
 * context object is gone. Shutdown ends every open job as cancelled.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "platform/MainThread.h"
#include "platform/PlatformLog.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Job {
  HttpRequest request;
  HttpRequestHandlePtr handle;
  std::function<void(HttpResponse)> done;  // called on the worker thread
  HttpResponse response;
  // Earliest start time, set for a 503 retry; the default lies in the past, so a new job may start
  // at once.
  Clock::time_point notBefore{};
  CURL *easy = nullptr;
  curl_slist *headerList = nullptr;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t onBody(char *data, size_t size, size_t count, void *user) {
  auto *job = static_cast<Job *>(user);
  const size_t n = size * count;
  // For example, with maxBytes 1000 and 900 bytes held, a 200-byte chunk is refused.
  if (job->response.body.size() + qint64(n) > job->request.maxBytes) {
    // The flag lets finished report TooLarge rather than the write error curl returns after this
    // abort.
    job->tooLarge = true;
    return 0;  // aborts the transfer
  }
  job->response.body.append(data, qsizetype(n));
  return n;
}

size_t onHeader(char *data, size_t size, size_t count, void *user) {
  auto *job = static_cast<Job *>(user);
  const size_t n = size * count;
  const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
  if (line.startsWith("HTTP/")) {
    job->response.headers.clear();  // a new answer: a redirect hop or an interim one
  } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
    // Names are trimmed and lower-cased so header() can match a lower-case name; lines without a
    // colon, or starting with one, are ignored.
    job->response.headers.append(
        {line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
  }
  return n;
}

int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto *job = static_cast<Job *>(user);
  // A nonzero return makes curl abort the transfer; finished checks cancellation first and reports
  // Cancelled.
  return job->handle && job->handle->isCancelled() ? 1 : 0;
}

bool isLoopback(const QUrl &url) {
  const QString host = url.host().toLower();
  // Loopback hosts skip any proxy (see start).
  return host == u"localhost" || host == u"127.0.0.1" || host == u"::1";
}

// Milliseconds a Retry-After value asks to wait, or -1 when it says nothing usable.
qint64 retryAfterMs(const QByteArray &value) {
  bool ok = false;
  const qint64 seconds = value.trimmed().toLongLong(&ok);
  // For example "120" gives 120000; a negative number gives -1.
  if (ok) return seconds < 0 ? -1 : seconds * 1000;
  const QDateTime when =
      QDateTime::fromString(QString::fromLatin1(value.trimmed()), Qt::RFC2822Date);
  if (!when.isValid()) return -1;
  // A date already past gives 0, a retry without delay.
  return std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(when));
}

}  // namespace

QByteArray HttpResponse::header(const QByteArray &lowerCaseName) const {
  for (const auto &h : headers)
    if (h.first == lowerCaseName) return h.second;
  return {};
}

QString HttpResponse::describe() const {
  if (error != Error::None) return errorText;
  // Success yields an empty text, so callers can treat a non-empty text as failure.
  if (status >= 200 && status < 300) return {};
  return QStringLiteral("HTTP %1").arg(status);
}

struct HttpClient::Worker {
  // Guards only incoming and stopping; the queues below belong to the worker thread alone.
  std::mutex mutex;
  std::deque<std::shared_ptr<Job>> incoming;
  bool stopping = false;
  CURLM *multi = nullptr;
  std::thread thread;

  // Worker-thread state.
  std::deque<std::shared_ptr<Job>> waiting;
  // Keyed by easy handle so a CURLMSG_DONE message leads back to its job.
  std::map<CURL *, std::shared_ptr<Job>> running;
  // When each throttle key last started a request, for minIntervalMs spacing.
  std::map<QString, Clock::time_point> lastStart;

  Worker() {
    multi = curl_multi_init();
    thread = std::thread([this] { run(); });
  }
  ~Worker() {
    {
      std::lock_guard lock(mutex);
      // Set under the lock so run sees it between passes; the wakeup cuts curl_multi_poll short.
      stopping = true;
    }
    curl_multi_wakeup(multi);
    thread.join();
    // Cleanup follows join so the thread no longer touches the multi handle.
    curl_multi_cleanup(multi);
  }

  void submit(std::shared_ptr<Job> job) {
    {
      std::lock_guard lock(mutex);
      if (!stopping) {
        incoming.push_back(std::move(job));
        // Moving into the queue leaves job null; a non-null job below means submit came after
        // shutdown began, and it is answered here.
        job = nullptr;
      }
    }
    if (job) {
      finishWith(*job, HttpResponse::Error::Cancelled, QStringLiteral("shutting down"));
      return;
    }
    curl_multi_wakeup(multi);
  }

  static void finishWith(Job &job, HttpResponse::Error error, const QString &text) {
    job.response.error = error;
    job.response.errorText = text;
    if (job.done) job.done(std::move(job.response));
  }

  bool start(Job &job) {
    CURL *easy = curl_easy_init();
    if (!easy) return false;
    job.easy = easy;
    // Reset on each start because a 503 retry reuses the same Job; attempts counts starts, so the
    // first start makes it 1.
    job.tooLarge = false;
    job.response.body.clear();
    job.response.headers.clear();
    job.response.status = 0;
    ++job.response.attempts;
    const HttpRequest &r = job.request;
    const QByteArray url = r.url.toEncoded();
    const bool secure = r.url.scheme() == u"https";
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, r.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(r.maxRedirects));
    // A request that starts as https may only be redirected to https; a hop to http fails as
    // CURLE_UNSUPPORTED_PROTOCOL, which finished reports as Insecure.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(r.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(r.timeoutMs));
    // Refuses answers whose announced size exceeds the limit; onBody enforces it for the rest.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.maxBytes));
    // An empty string asks curl to offer every encoding it supports and decode the body.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Without signals curl's timeouts work from this non-main thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (isLoopback(r.url)) curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    // The callbacks receive the Job's address, which stays valid because running holds its
    // shared_ptr until the transfer ends.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &job);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &job);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job.errorBuffer);
    job.errorBuffer[0] = 0;
    // Frees the header list from a previous attempt before building a new one.
    curl_slist_free_all(job.headerList);
    job.headerList = nullptr;
    for (const auto &h : r.headers)
      job.headerList = curl_slist_append(job.headerList, (h.first + ": " + h.second).constData());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, job.headerList);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &job);
    return curl_multi_add_handle(multi, easy) == CURLM_OK;
  }

  void release(Job &job) {
    if (job.easy) {
      curl_multi_remove_handle(multi, job.easy);
      curl_easy_cleanup(job.easy);
      job.easy = nullptr;
    }
    curl_slist_free_all(job.headerList);
    job.headerList = nullptr;
  }

  // A finished transfer: retried once for a 503 that says when to come back, or reported.
  void finished(std::shared_ptr<Job> job, CURLcode code) {
    long status = 0;
    // Status, final URL and error detail are read before release, which destroys the easy handle.
    curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &status);
    char *effective = nullptr;
    curl_easy_getinfo(job->easy, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective) job->response.finalUrl = QUrl::fromEncoded(effective);
    job->response.status = int(status);
    const QString detail = QString::fromUtf8(job->errorBuffer);
    release(*job);

    using E = HttpResponse::Error;
    // The order matters: an abort from onProgress or onBody also yields a curl error, so
    // cancellation and size are checked before the generic network case.
    if (job->handle && job->handle->isCancelled())
      return finishWith(*job, E::Cancelled, QStringLiteral("cancelled"));
    if (job->tooLarge || code == CURLE_FILESIZE_EXCEEDED)
      return finishWith(
          *job, E::TooLarge,
          QStringLiteral("the answer is larger than %1 bytes").arg(job->request.maxBytes));
    if (code == CURLE_OPERATION_TIMEDOUT)
      return finishWith(*job, E::Timeout, QStringLiteral("the server did not answer in time"));
    if (code == CURLE_UNSUPPORTED_PROTOCOL && job->request.url.scheme() == u"https")
      return finishWith(*job, E::Insecure,
                        QStringLiteral("a secure address was redirected to an insecure one"));
    if (code != CURLE_OK)
      return finishWith(*job, E::Network,
                        detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail);
    // Retried only on the first attempt. For example Retry-After "2" with maxRetryAfterMs 5000
    // waits 2000 ms; "10" exceeds the limit and the 503 is reported with no error set.
    if (status == 503 && job->request.retryAfter503 && job->response.attempts == 1) {
      const qint64 delay = retryAfterMs(job->response.header("retry-after"));
      if (delay >= 0 && delay <= job->request.maxRetryAfterMs) {
        qCDebug(lcPlatform) << "503 from" << job->request.url.host() << "- trying again in" << delay
                            << "ms";
        job->notBefore = Clock::now() + std::chrono::milliseconds(delay);
        // done is not called yet; startReady starts the job again once notBefore has passed.
        waiting.push_back(std::move(job));
        return;
      }
    }
    if (job->done) job->done(std::move(job->response));
  }

  // Starts what may start now; answers how long the loop may sleep before looking again.
  int startReady() {
    const auto now = Clock::now();
    // Sleeps at most a second between passes while jobs are pending.
    auto sleep = std::chrono::milliseconds(1000);
    for (auto it = waiting.begin(); it != waiting.end();) {
      std::shared_ptr<Job> job = *it;
      if (job->handle && job->handle->isCancelled()) {
        it = waiting.erase(it);
        finishWith(*job, HttpResponse::Error::Cancelled, QStringLiteral("cancelled"));
        continue;
      }
      auto when = job->notBefore;
      const QString &key = job->request.throttleKey;
      if (!key.isEmpty()) {
        auto last = lastStart.find(key);
        if (last != lastStart.end())
          when =
              std::max(when, last->second + std::chrono::milliseconds(job->request.minIntervalMs));
      }
      if (when > now) {
        sleep = std::min(sleep, std::chrono::duration_cast<std::chrono::milliseconds>(when - now) +
                                    std::chrono::milliseconds(1));
        ++it;
        continue;
      }
      it = waiting.erase(it);
      // The start time is recorded before start(), so a request that fails to start still counts
      // against the interval.
      if (!key.isEmpty()) lastStart[key] = now;
      if (!start(*job)) {
        // Frees whatever start set up before it failed.
        release(*job);
        finishWith(*job, HttpResponse::Error::Network,
                   QStringLiteral("could not start the request"));
        continue;
      }
      running.emplace(job->easy, job);
      // A throttled key starts one request per pass; the next waits for its interval.
      if (!key.isEmpty() && job->request.minIntervalMs > 0) it = waiting.begin();
    }
    return int(sleep.count());
  }

  void run() {
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
        while (!incoming.empty()) {
          // Only the hand-over happens under the lock; waiting is used afterwards without it.
          waiting.push_back(std::move(incoming.front()));
          incoming.pop_front();
        }
      }
      const int sleepMs = startReady();
      int stillRunning = 0;
      curl_multi_perform(multi, &stillRunning);
      int left = 0;
      while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
        // Only completed transfers count; handles not in running are skipped.
        if (msg->msg != CURLMSG_DONE) continue;
        auto found = running.find(msg->easy_handle);
        if (found == running.end()) continue;
        std::shared_ptr<Job> job = found->second;
        running.erase(found);
        finished(job, msg->data.result);
      }
      // Waits 5 s when idle, otherwise until the next job is due; submit's wakeup ends the wait
      // early.
      curl_multi_poll(multi, nullptr, 0, running.empty() && waiting.empty() ? 5000 : sleepMs,
                      nullptr);
    }
    // Shutting down: every request still open ends as cancelled, so no waiter hangs.
    std::deque<std::shared_ptr<Job>> open;
    for (auto &[easy, job] : running) {
      release(*job);
      open.push_back(job);
    }
    running.clear();
    open.insert(open.end(), waiting.begin(), waiting.end());
    waiting.clear();
    {
      std::lock_guard lock(mutex);
      // Jobs submitted before stopping was set but not yet moved are still in incoming and are
      // cancelled too.
      open.insert(open.end(), incoming.begin(), incoming.end());
      incoming.clear();
    }
    for (auto &job : open)
      finishWith(*job, HttpResponse::Error::Cancelled, QStringLiteral("shutting down"));
  }
};

HttpClient &HttpClient::shared() {
  // Created on first use; at exit its destructor stops and joins the worker thread.
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() {
  static std::once_flag once;
  // curl_global_init runs once per process, before any worker creates a multi handle.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  worker_ = std::make_unique<Worker>();
}

HttpClient::~HttpClient() = default;

namespace {
bool speakable(const QUrl &url) {
  return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
         !url.host().isEmpty();
}
}  // namespace

HttpRequestHandlePtr HttpClient::get(const HttpRequest &request, QObject *context,
                                     Callback callback) {
  auto handle = std::make_shared<HttpRequestHandle>();
  const bool hasContext = context != nullptr;
  // The QPointer becomes null when context is destroyed; hasContext tells that apart from having
  // no context at all.
  QPointer<QObject> guard(context);
  auto deliver = [handle, guard, hasContext, callback = std::move(callback)](HttpResponse r) {
    // Checked on the worker and again on the main thread, since a cancel can land while the post
    // is queued.
    if (handle->isCancelled()) return;
    // Without an application there is no main loop to run the post.
    if (!QCoreApplication::instance()) return;  // no main loop left to run it
    MainThread::post([handle, guard, hasContext, callback, r = std::move(r)] {
      if (handle->isCancelled() || (hasContext && !guard)) return;
      if (callback) callback(r);
    });
  };
  // A bad address is answered through the same deliver path, so the callback still comes through
  // MainThread::post.
  if (!speakable(request.url)) {
    HttpResponse r;
    r.error = HttpResponse::Error::BadRequest;
    r.errorText = QStringLiteral("not an http or https address: %1").arg(request.url.toString());
    deliver(std::move(r));
    return handle;
  }
  auto job = std::make_shared<Job>();
  job->request = request;
  job->handle = handle;
  job->done = std::move(deliver);
  worker_->submit(std::move(job));
  return handle;
}

HttpResponse HttpClient::getSync(const HttpRequest &request, const HttpRequestHandlePtr &handle) {
  HttpResponse refused;
  // Refused because the call blocks on the future until the worker answers, which would stall the
  // main loop.
  if (QCoreApplication::instance() && MainThread::isMainThread()) {
    qCWarning(lcPlatform) << "a synchronous request on the main thread was refused";
    refused.error = HttpResponse::Error::BadRequest;
    refused.errorText = QStringLiteral("synchronous request on the main thread");
    return refused;
  }
  if (!speakable(request.url)) {
    refused.error = HttpResponse::Error::BadRequest;
    refused.errorText =
        QStringLiteral("not an http or https address: %1").arg(request.url.toString());
    return refused;
  }
  auto promise = std::make_shared<std::promise<HttpResponse>>();
  auto job = std::make_shared<Job>();
  job->request = request;
  job->handle = handle;
  // Runs on the worker thread; every path that ends a job calls done, and shutdown cancels pending
  // jobs.
  job->done = [promise](HttpResponse r) { promise->set_value(std::move(r)); };
  std::future<HttpResponse> answer = promise->get_future();
  worker_->submit(std::move(job));
  return answer.get();
}

QUrl HttpClient::upgradedToHttps(const QUrl &url, const QStringList &hosts) {
  if (url.scheme() != u"http") return url;
  const QString host = url.host().toLower();
  for (const QString &known : hosts) {
    const QString k = known.toLower();
    // Host "a.b.c" matches known "b.c" and so does "b.c" itself, but "xb.c" does not, thanks to
    // the leading dot.
    if (host == k || host.endsWith(u'.' + k)) {
      QUrl secure = url;
      secure.setScheme(QStringLiteral("https"));
      // An explicit port 80 is dropped so the https address uses its default port.
      if (secure.port() == 80) secure.setPort(-1);
      return secure;
    }
  }
  return url;
}
