/*
 * Keeps a process-wide list of local file URLs under mutex_, mirrored in the user-defaults store
 * under BookmarksKey as a list of byte-array records. Adding a path appends it to memory and to
 * the stored records at once. commit instead rebuilds every record from the current list and drops
 * files that no longer exist. restoreAccess merges stored records back into memory. Each change
 * ends in announce, which posts itemsChanged to the main thread after the lock is released.
 */
#include "prefs/VXTrustedPathStore.h"

#include <QFileInfo>

#include "compnents/Shared/GlobalFun.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "prefs/VXPrefsLog.h"

const QString VXTrustedPathStore::BookmarksKey = QStringLiteral("BookmarksKey");

VXTrustedPathStore &VXTrustedPathStore::sharedStore() {
  static VXTrustedPathStore store;
  return store;
}

void VXTrustedPathStore::addToBookmarkWithPath(const QString &path) {
  addToBookmarkWithURL(QUrl::fromLocalFile(path));
}

void VXTrustedPathStore::addToBookmarkWithURL(const QUrl &url) {
  const QString path = url.toLocalFile();
  // A non-local URL gives an empty path and is ignored, as is a file that does not exist.
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  {
    QMutexLocker lock(&mutex_);
    // Duplicates are found by comparing local paths, so two URLs naming the same file count as
    // one.
    for (const QUrl &u : aryItems_) {
      if (u.toLocalFile() == path) {
        qCDebug(lcPrefs) << "already trusted:" << path;
        return;
      }
    }
    aryItems_.append(url);
    UserDefaults &defaults = UserDefaults::standard();
    QVariantList records = defaults.objectForKey(BookmarksKey).toList();
    const QByteArray record = GlobalFun::BookmarkDataForURL(path);
    // An empty record is not stored, though the URL stays in the in-memory list.
    if (!record.isEmpty()) records.append(record);
    defaults.setObject(records, BookmarksKey);
    defaults.synchronize();
  }
  announce();
}

void VXTrustedPathStore::restoreAccess() {
  const QVariant stored = UserDefaults::standard().objectForKey(BookmarksKey);
  {
    QMutexLocker lock(&mutex_);
    // Only list values are read; anything else under the key leaves the list unchanged but still
    // announces.
    if (stored.typeId() == QMetaType::QVariantList || stored.typeId() == QMetaType::QStringList) {
      for (const QVariant &v : stored.toList()) {
        if (v.typeId() != QMetaType::QByteArray) continue;
        // Each record is read as a UTF-8 path; an entry that is not a byte array, or that names no
        // existing file, is skipped.
        const QString path = QString::fromUtf8(v.toByteArray());
        if (path.isEmpty() || !QFileInfo::exists(path)) continue;
        bool known = false;
        for (const QUrl &u : aryItems_) known = known || u.toLocalFile() == path;
        if (known) {
          qCDebug(lcPrefs) << "already trusted:" << path;
          continue;
        }
        aryItems_.append(QUrl::fromLocalFile(path));
      }
    }
  }
  announce();
}

QList<QUrl> VXTrustedPathStore::aryItems() const {
  QMutexLocker lock(&mutex_);
  return aryItems_;
}

void VXTrustedPathStore::setAryItems(const QList<QUrl> &items) {
  {
    QMutexLocker lock(&mutex_);
    aryItems_ = items;
  }
  announce();
}

void VXTrustedPathStore::commit() {
  QVariantList records;
  {
    QMutexLocker lock(&mutex_);
    for (const QUrl &u : aryItems_) {
      const QString path = u.toLocalFile();
      if (!QFileInfo::exists(path)) continue;
      const QByteArray record = GlobalFun::BookmarkDataForURL(path);
      if (!record.isEmpty()) records.append(record);
    }
  }
  UserDefaults::standard().setObject(records, BookmarksKey);
  UserDefaults::standard().synchronize();
}

void VXTrustedPathStore::announce() {
  // Because the emit is posted to the main thread, listeners receive itemsChanged there, whichever
  // thread changed the list.
  MainThread::post([this] { emit itemsChanged(); });
}
