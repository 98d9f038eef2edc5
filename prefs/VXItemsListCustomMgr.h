#pragma once

#include <QMutex>
#include <QStringList>

// Posted (no object) by the custom lists pane when a list changed; the user info names the
// list under VXCustomListNotiUInfoKey: "genre", "mood" or "mediakind".
inline const QString VXCustomListItemsChangedNotification =
    QStringLiteral("VXCustomListItemsChangedNotification");
inline const QString VXCustomListNotiUInfoKey = QStringLiteral("VXCustomListNotiUInfoKey");

// The user-editable value lists offered by the editor panes: genres, moods, media kinds.
// Loaded from the user-defaults store (or the built-in lists) on first use.
class VXItemsListCustomMgr {
 public:
  static const QString GenreKey;      // "VX_ITEMS_GENRE_KEY"
  static const QString MoodKey;       // "VX_ITEMS_MOOD_KEY"
  static const QString MediaKindKey;  // "VX_ITEMS_MEDIAKIND_KEY"

  static VXItemsListCustomMgr &sharedMgr();
  static const QStringList &defaultGenres();
  static const QStringList &defaultMoods();
  static const QStringList &defaultMediaKinds();

  // Reads the three lists from the store again (tests, and after the store is replaced).
  void reload();

  QStringList aryGenres() const;
  void setAryGenres(const QStringList &items);
  QStringList aryMood() const;
  void setAryMood(const QStringList &items);
  QStringList aryMediaKind() const;
  void setAryMediaKind(const QStringList &items);

  // Writes every non-empty list under its key and flushes the store; an empty list leaves
  // the stored value alone.
  void archiveToLocal();

 private:
  VXItemsListCustomMgr();
  mutable QMutex mutex_;
  QStringList aryGenres_;
  QStringList aryMood_;
  QStringList aryMediaKind_;
};
