#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QUrl>

// The folders the user granted, kept under "BookmarksKey" so they are trusted again at the
// next start. On Linux a bookmark record is the folder's path. Safe to call from the import
// thread; itemsChanged() is always emitted on the main thread.
class VXTrustedPathStore : public QObject {
  Q_OBJECT
 public:
  static VXTrustedPathStore &sharedStore();
  static const QString BookmarksKey;

  // Adds an existing folder or file, once, and appends its record to the store.
  void addToBookmarkWithURL(const QUrl &url);
  void addToBookmarkWithPath(const QString &path);
  // Rebuilds the list from the stored records (unreadable and repeated records skipped).
  void restoreAccess();
  QList<QUrl> aryItems() const;
  void setAryItems(const QList<QUrl> &items);
  // Writes one record per listed folder that still exists.
  void commit();

 signals:
  void itemsChanged();

 private:
  void announce();
  mutable QMutex mutex_;
  QList<QUrl> aryItems_;
};
