#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

// Named notifications with an optional sender object and a user-info map. Observers are
// always called on the main thread: a post from a worker is queued there.
class NotificationCenter : public QObject {
  Q_OBJECT
 public:
  using Handler =
      std::function<void(const QString &name, void *object, const QVariantMap &userInfo)>;

  static NotificationCenter &defaultCenter();

  // Observes `name` (all names when empty), optionally only from `object`. The observation
  // ends when `owner` is destroyed or removeObserver(owner) is called.
  void addObserver(QObject *owner, const QString &name, Handler handler, void *object = nullptr);
  void removeObserver(QObject *owner, const QString &name = {});

  // Delivers now when called on the main thread, otherwise queues it to the main thread.
  void post(const QString &name, void *object = nullptr, const QVariantMap &userInfo = {});
  // Always queues to the main thread, even from the main thread.
  void postAsync(const QString &name, void *object = nullptr, const QVariantMap &userInfo = {});

 private:
  struct Observer;
  void deliver(const QString &name, void *object, const QVariantMap &userInfo);
  mutable QMutex mutex_;
  QList<std::shared_ptr<Observer>> observers_;
};
