/*
 * Exercises the shared notification center. Observers register under an owner QObject with an
 * optional name and sender filter. A post made on the main thread is delivered at once, postAsync
 * waits for the event loop, and a post from a worker is delivered on the main thread. The
 * fixture's observe helper appends each delivery to got_ and notes whether it ran on the main
 * thread.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <memory>

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "support/TestSupport.h"

namespace {

struct Delivery {
  QString name;
  void *object = nullptr;
  QVariantMap userInfo;
  bool onMainThread = false;
};

class NotificationCenterTest : public testing::Test {
 protected:
  // Observes on behalf of `owner`, collecting what arrives.
  void observe(QObject *owner, const QString &name, void *object = nullptr) {
    NotificationCenter::defaultCenter().addObserver(
        owner, name,
        [this](const QString &n, void *o, const QVariantMap &info) {
          got_.append({n, o, info, MainThread::isMainThread()});
        },
        object);
  }

  QList<Delivery> got_;
};

TEST_F(NotificationCenterTest, DeliversByNameAndSenderOnTheMainThread) {
  QObject owner;
  int sender = 0, other = 0;
  // Bound to &sender, this observer ignores the same name posted by any other object. The next one
  // gives no object and takes any sender.
  observe(&owner, "VXAudioItemStatusChangeNotification", &sender);
  observe(&owner, "VXTagsEditorViewCtlRefreshViewNotification");
  auto &center = NotificationCenter::defaultCenter();

  center.post("VXAudioItemStatusChangeNotification", &other);  // another sender: ignored
  center.post("VXAudioItemStatusChangeNotification", &sender, {{"k", 1}});
  ASSERT_EQ(got_.size(), 1);  // delivered at once from the main thread
  EXPECT_EQ(got_[0].object, &sender);
  EXPECT_EQ(got_[0].userInfo.value("k").toInt(), 1);

  center.postAsync("VXTagsEditorViewCtlRefreshViewNotification");
  EXPECT_EQ(got_.size(), 1);  // not before the event loop runs
  qmktest::drainEvents();
  ASSERT_EQ(got_.size(), 2);

  // A post from a worker arrives later, on the main thread.
  std::unique_ptr<QThread> worker(QThread::create([&] {
    center.post("VXTagsEditorViewCtlRefreshViewNotification", nullptr, {{"from", "worker"}});
  }));
  worker->start();
  // Waiting on the worker cannot hold up delivery, because a post from a worker only queues it.
  // waitUntil then keeps the main thread's events running until the handler has run.
  worker->wait();
  ASSERT_TRUE(qmktest::waitUntil([&] { return got_.size() == 3; }));
  EXPECT_EQ(got_[2].userInfo.value("from").toString(), "worker");
  for (const Delivery &d : got_) EXPECT_TRUE(d.onMainThread);
}

TEST_F(NotificationCenterTest, ObservationEndsWithItsOwner) {
  auto &center = NotificationCenter::defaultCenter();
  auto owner = std::make_unique<QObject>();
  QObject keeper;
  observe(owner.get(), "Ping");
  observe(&keeper, {});      // every name
  // The post is queued while the owner lives, yet destroying the owner before the queue drains
  // keeps it from reaching that observer.
  center.postAsync("Ping");  // queued while the owner still lives
  owner.reset();
  qmktest::drainEvents();
  ASSERT_EQ(got_.size(), 1);  // only the keeper's

  center.removeObserver(&keeper);
  center.post("Ping");
  EXPECT_EQ(got_.size(), 1);
}

TEST_F(NotificationCenterTest, AHandlerMayRemoveObserversWhileBeingDelivered) {
  auto &center = NotificationCenter::defaultCenter();
  QObject first, second;
  int calls = 0;
  center.addObserver(&first, "Ping", [&](const QString &, void *, const QVariantMap &) {
    ++calls;
    center.removeObserver(&second);
  });
  center.addObserver(&second, "Ping",
                     [&](const QString &, void *, const QVariantMap &) { ++calls; });
  center.post("Ping");
  // A single call means the first handler ran first, and its removal of the second took effect
  // within the same post.
  EXPECT_EQ(calls, 1);
}

TEST(MainThread, RunAndWaitFromAWorkerRunsOnTheMainThreadBeforeReturning) {
  std::atomic<bool> ranOnMain{false}, sawResult{false}, posted{false};
  std::unique_ptr<QThread> worker(QThread::create([&] {
    EXPECT_FALSE(MainThread::isMainThread());
    int value = 0;
    MainThread::runAndWait([&] {
      ranOnMain = MainThread::isMainThread();
      value = 42;
    });
    sawResult = value == 42;
    MainThread::post([&] { posted = MainThread::isMainThread(); });
  }));
  worker->start();
  // runAndWait blocks the worker until the main thread runs the block, so calling worker->wait()
  // here would stall both threads. waitUntil keeps the main thread serving events instead.
  ASSERT_TRUE(qmktest::waitUntil([&] { return worker->isFinished() && posted; }));
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(sawResult);

  bool direct = false;
  MainThread::runAndWait([&] { direct = true; });  // on the main thread: runs at once
  EXPECT_TRUE(direct);
}

}  // namespace
