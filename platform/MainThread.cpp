#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <memory>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define QMK_ANNOTATE_HANDOVER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QMK_ANNOTATE_HANDOVER 1
#endif
#endif

#ifdef QMK_ANNOTATE_HANDOVER
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace {

// Qt passes a queued call to the main thread through its own locks, built without
// ThreadSanitizer, so the sanitizer cannot see that what the caller wrote before the call
// happens before the call runs. Under it, each hand-over is declared explicitly.
#ifdef QMK_ANNOTATE_HANDOVER
void handOver(void *token) {
  __tsan_release(token);
}
void takeOver(void *token) {
  __tsan_acquire(token);
}
#else
void handOver(void *) {}
void takeOver(void *) {}
#endif

}  // namespace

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
#ifdef QMK_ANNOTATE_HANDOVER
  auto token = std::make_shared<char>();
  handOver(token.get());
  fn = [fn = std::move(fn), token] {
    takeOver(token.get());
    fn();
  };
#endif
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void runAndWait(const std::function<void()> &fn) {
  if (!fn) return;
  if (isMainThread()) {
    fn();
    return;
  }
  // Waited for with our own lock rather than a blocking-queued call, so the hand-back is
  // visible to ThreadSanitizer and the call is freed on the thread that ran it.
  struct Wait {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
  };
  auto wait = std::make_shared<Wait>();
  post([wait, &fn] {
    fn();
    std::lock_guard lock(wait->mutex);
    wait->finished = true;
    wait->done.notify_one();
  });
  std::unique_lock lock(wait->mutex);
  wait->done.wait(lock, [&] { return wait->finished; });
}

}  // namespace MainThread
