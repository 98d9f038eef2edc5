#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace MainThread {

bool isMainThread() {
  auto *app = QCoreApplication::instance();
  // Without an application object there is no event loop to hand work to.
  return !app || QThread::currentThread() == app->thread();
}

void post(std::function<void()> fn) {
  if (!fn) return;
  auto *app = QCoreApplication::instance();
  if (!app) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void runAndWait(const std::function<void()> &fn) {
  if (!fn) return;
  if (isMainThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

}  // namespace MainThread
