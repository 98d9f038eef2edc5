#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QUrl>
#include <QUrlQuery>
#include <chrono>

namespace qmktest {

namespace {

// Uses the steady clock, so Request::atMs does not jump when the wall clock is changed.
qint64 nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Loops because send may write only part of the buffer: for example, a 10000-byte answer may go
// out as 8192 and then 1808 bytes. MSG_NOSIGNAL turns a closed peer into a failed call instead of
// a SIGPIPE. An error or a zero-byte send returns false, so the caller stops writing.
bool sendAll(int fd, const QByteArray &bytes) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n =
        ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

// Codes not listed get the generic phrase, so 418 produces "HTTP/1.1 418 Status".
QByteArray reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace

// Returns the first header with an equal name, or a null QByteArray when there is none. serve()
// lower-cases stored names, so the argument must be lower case to match.
QByteArray LoopbackHttpServer::Request::header(const QByteArray &lowerCaseName) const {
  for (const auto &h : headers)
    if (h.first == lowerCaseName) return h.second;
  return {};
}

// Scans the part after the first '?' pair by pair and compares percent-decoded keys, so the first
// match wins. For "/s?q=a%20b&x", query("q") gives "a b", and a key with no '=' gives no text. A
// target without '?' gives null. '+' is not turned into a space.
QString LoopbackHttpServer::Request::query(const QString &name) const {
  const qsizetype q = target.indexOf('?');
  if (q < 0) return {};
  for (const QByteArray &pair : target.mid(q + 1).split('&')) {
    const qsizetype eq = pair.indexOf('=');
    const QByteArray key = eq < 0 ? pair : pair.left(eq);
    if (QUrl::fromPercentEncoding(key) != name) continue;
    QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
    return QUrl::fromPercentEncoding(value);
  }
  return {};
}

// If bind or listen fails, listenFd_ is -1, port_ stays 0 and no accept thread starts, so no
// request ever arrives.
LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  startNs_ = nowNs();
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back below.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 64) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, once listenFd_ and port_ are final, because the loop reads listenFd_.
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

// stopping_ is set under mutex_ before notify_all, so a thread about to wait on stopped_ cannot
// miss the wake-up. The accept thread is joined first so no connection thread is added while
// connections_ is swapped out. Each connection thread then notices stopping_ within one 20 ms poll
// or at its wait, so the joins end. The listener is closed only after no thread uses it.
LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (auto &t : connections) t.join();
  if (listenFd_ >= 0) ::close(listenFd_);
}

QString LoopbackHttpServer::baseUrl() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

LoopbackHttpServer::Response LoopbackHttpServer::text(const QByteArray &body,
                                                      const QByteArray &contentType, int status) {
  Response r;
  r.status = status;
  r.body = body;
  r.contentType = contentType;
  return r;
}

LoopbackHttpServer::Response LoopbackHttpServer::redirect(int status, const QByteArray &location) {
  Response r;
  r.status = status;
  r.withHeader("Location", location);
  return r;
}

// Returns true when the full time passed and false when shutdown began, so callers can abandon the
// answer. wait_for with a predicate returns the predicate's value, hence the negation.
bool LoopbackHttpServer::sleepUnlessStopped(int ms) {
  std::unique_lock lock(mutex_);
  return !stopped_.wait_for(lock, std::chrono::milliseconds(ms),
                            [this] { return stopping_.load(); });
}

// A 20 ms poll instead of a blocking accept lets the loop see stopping_ without another thread
// closing the socket. Accept errors are skipped and the loop tries again.
void LoopbackHttpServer::acceptLoop() {
  while (!stopping_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // The lock is needed because the destructor swaps connections_ out. Threads stay in the vector
    // until that join, so it grows by one for each connection.
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] {
      serve(fd);
      ::close(fd);
    });
  }
}

void LoopbackHttpServer::serve(int fd) {
  QByteArray head;
  char buf[4096];
  // Reads only up to the blank line that ends the head, and any request body is left unread. It
  // returns without answering if the peer closes, the server stops, or the head grows past 64 KiB.
  while (!head.contains("\r\n\r\n")) {
    pollfd p{fd, POLLIN, 0};
    if (stopping_) return;
    if (::poll(&p, 1, 20) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, n);
    if (head.size() > 64 * 1024) return;
  }
  Request req;
  req.atMs = (nowNs() - startNs_) / 1000000;
  // Splitting on '\n' leaves a '\r' on each line, which trimmed() removes. "GET /a?b HTTP/1.1"
  // gives method GET and target "/a?b". Header lines without a ':' after their first character are
  // dropped.
  const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  req.method = first.value(0);
  req.target = first.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0)
      req.headers.append(
          {lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
  }
  {
    // The request is recorded before the handler runs, so a test sees it even when the answer is
    // delayed or never sent.
    std::lock_guard lock(mutex_);
    requests_.append(req);
  }
  const Response res = handler_(req);
  // Writes nothing and keeps the socket open until the destructor sets stopping_.
  if (res.neverAnswer) {
    std::unique_lock lock(mutex_);
    stopped_.wait(lock, [this] { return stopping_.load(); });
    return;
  }
  if (res.delayMs > 0 && !sleepUnlessStopped(res.delayMs)) return;
  QByteArray out =
      "HTTP/1.1 " + QByteArray::number(res.status) + ' ' + reasonOf(res.status) + "\r\n";
  out += "Content-Type: " + res.contentType + "\r\n";
  // declaredLength -1, or any other negative value except kNoLength, announces the real body size.
  // A value of 0 or more is sent as given, even if it disagrees with the body. kNoLength leaves
  // the header out, so the body ends when the connection closes.
  if (res.declaredLength != kNoLength)
    out += "Content-Length: " +
           QByteArray::number(res.declaredLength >= 0 ? res.declaredLength : res.body.size()) +
           "\r\n";
  out += "Connection: close\r\n";
  for (const auto &h : res.headers) out += h.first + ": " + h.second + "\r\n";
  out += "\r\n";
  if (!sendAll(fd, out)) return;
  // Pieces are ceil(size/chunks) bytes, so 10 bytes in 3 chunks go out as 4, 4 and 2. The delay
  // comes before every piece but the first, and chunk counts below 1 count as 1. An empty body
  // sends nothing after the head.
  const int chunks = std::max(1, res.dripChunks);
  const qsizetype piece = (res.body.size() + chunks - 1) / chunks;
  for (qsizetype at = 0; at < res.body.size(); at += piece) {
    if (at > 0 && res.dripDelayMs > 0 && !sleepUnlessStopped(res.dripDelayMs)) return;
    if (!sendAll(fd, res.body.mid(at, piece))) return;
  }
  ::shutdown(fd, SHUT_WR);
}

}  // namespace qmktest
