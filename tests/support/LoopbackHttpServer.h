#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qmktest {

// A small HTTP/1.1 server on 127.0.0.1 for the online tests: each test serves the answers
// it needs from a handler, and reads back what reached the server and when. Every
// connection runs on its own thread and is closed after one answer, so a slow or silent
// answer never holds up the next request.
class LoopbackHttpServer {
 public:
  struct Request {
    QByteArray method;
    QByteArray target;                             // path and query as sent, still percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;  // names lower case
    qint64 atMs = 0;  // when it arrived, in ms since the server started (steady clock)
    QByteArray path() const {
      return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    }
    QByteArray header(const QByteArray &lowerCaseName) const;
    // One query parameter, percent-decoded; null when absent.
    QString query(const QString &name) const;
  };

  struct Response {
    int status = 200;
    QByteArray contentType = "text/plain";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;             // before the answer starts
    bool neverAnswer = false;    // keep the connection open and silent until the server stops
    qint64 declaredLength = -1;  // Content-Length to announce when it differs from the body;
                                 // kNoLength: none, the body ends when the connection does
    int dripChunks = 1;          // the body in this many pieces ...
    int dripDelayMs = 0;         // ... this far apart

    Response &withHeader(const QByteArray &name, const QByteArray &value) {
      headers.append(qMakePair(name, value));
      return *this;
    }
  };
  using Handler = std::function<Response(const Request &)>;
  static constexpr qint64 kNoLength = -2;

  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer &) = delete;
  LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

  quint16 port() const { return port_; }
  QString baseUrl() const;  // "http://127.0.0.1:PORT"
  QList<Request> requests() const;

  static Response text(const QByteArray &body, const QByteArray &contentType, int status = 200);
  static Response redirect(int status, const QByteArray &location);

 private:
  void acceptLoop();
  void serve(int fd);
  bool sleepUnlessStopped(int ms);

  Handler handler_;
  int listenFd_ = -1;
  quint16 port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::vector<std::thread> connections_;
  QList<Request> requests_;
  qint64 startNs_ = 0;
};

}  // namespace qmktest
