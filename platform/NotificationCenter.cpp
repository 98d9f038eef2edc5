/*
 * Broadcasts named notifications to registered handlers, running them on the main thread.
 * addObserver stores each handler in a shared Observer record under mutex_. removeObserver, or the
 * owner's destruction, drops the records and clears their active flag. deliver copies the matching
 * records under the lock and calls them after releasing it, so a handler can add or remove
 * observers without deadlocking.
 */
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <atomic>

#include "platform/MainThread.h"

struct NotificationCenter::Observer {
  QObject *owner = nullptr;
  QString name;
  Handler handler;
  void *object = nullptr;
  QMetaObject::Connection ownerGone;
  // Cleared on removal, so a delivery already holding a copy of the record skips it.
  std::atomic<bool> active{true};
};

NotificationCenter &NotificationCenter::defaultCenter() {
  // Never destroyed: observers and queued posts may outlive static destruction order.
  static NotificationCenter *center = [] {
    auto *c = new NotificationCenter;
    // Given the application thread's affinity when an application exists; otherwise it stays on
    // the creating thread.
    if (auto *app = QCoreApplication::instance()) c->moveToThread(app->thread());
    return c;
  }();
  return *center;
}

void NotificationCenter::addObserver(QObject *owner, const QString &name, Handler handler,
                                     void *object) {
  // An empty handler is ignored and never stored.
  if (!handler) return;
  auto observer = std::make_shared<Observer>();
  observer->owner = owner;
  observer->name = name;
  observer->handler = std::move(handler);
  observer->object = object;
  QMutexLocker lock(&mutex_);
  if (owner) {
    // Direct, so the observation ends before the owner's memory is gone, whatever thread
    // destroys it.
    observer->ownerGone = connect(
        owner, &QObject::destroyed, this, [this, owner] { removeObserver(owner); },
        Qt::DirectConnection);
  }
  observers_.append(std::move(observer));
}

void NotificationCenter::removeObserver(QObject *owner, const QString &name) {
  QMutexLocker lock(&mutex_);
  observers_.removeIf([&](const std::shared_ptr<Observer> &o) {
    // An empty name removes every observation by owner.
    if (o->owner != owner || (!name.isEmpty() && o->name != name)) return false;
    o->active = false;
    disconnect(o->ownerGone);
    return true;
  });
}

void NotificationCenter::post(const QString &name, void *object, const QVariantMap &userInfo) {
  // On the main thread, handlers run before post returns. Elsewhere, they run later on the main
  // thread.
  if (MainThread::isMainThread())
    deliver(name, object, userInfo);
  else
    postAsync(name, object, userInfo);
}

void NotificationCenter::postAsync(const QString &name, void *object, const QVariantMap &userInfo) {
  // name and userInfo are captured by value. object is only a pointer, compared for matching and
  // handed on to handlers.
  MainThread::post([this, name, object, userInfo] { deliver(name, object, userInfo); });
}

void NotificationCenter::deliver(const QString &name, void *object, const QVariantMap &userInfo) {
  QList<std::shared_ptr<Observer>> targets;
  {
    QMutexLocker lock(&mutex_);
    for (const auto &o : observers_) {
      // An observer with an empty name hears every notification, and one with a null object hears
      // any sender.
      if (!o->name.isEmpty() && o->name != name) continue;
      if (o->object && o->object != object) continue;
      targets.append(o);
    }
  }
  // Handlers may add or remove observers; one removed by an earlier handler is skipped.
  for (const auto &o : targets)
    if (o->active) o->handler(name, object, userInfo);
}
