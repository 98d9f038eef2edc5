/*
 * Keeps the genre, mood and media-kind lists in one process-wide instance, filled at construction
 * from the user-defaults store. A built-in list stands in for any key that is missing or empty.
 * Getters return copies and setters replace a whole list under mutex_, so callers on different
 * threads see whole lists. Setters change memory only; nothing reaches the store until
 * archiveToLocal writes and synchronizes it. reload repeats the construction step and discards
 * changes made through the setters that were not archived.
 */
#include "prefs/VXItemsListCustomMgr.h"

#include "platform/UserDefaults.h"

const QString VXItemsListCustomMgr::GenreKey = QStringLiteral("VX_ITEMS_GENRE_KEY");
const QString VXItemsListCustomMgr::MoodKey = QStringLiteral("VX_ITEMS_MOOD_KEY");
const QString VXItemsListCustomMgr::MediaKindKey = QStringLiteral("VX_ITEMS_MEDIAKIND_KEY");

namespace {

// An empty stored list counts as absent, so a cleared list in the store brings back its default on
// the next reload.
QStringList storedOr(const QString &key, const QStringList &fallback) {
  // The INI store reads a one-element list back as its element; stringListForKey undoes that.
  const QStringList stored = UserDefaults::standard().stringListForKey(key);
  return stored.isEmpty() ? fallback : stored;
}

}  // namespace

VXItemsListCustomMgr &VXItemsListCustomMgr::sharedMgr() {
  static VXItemsListCustomMgr mgr;  // thread-safe one-time creation
  return mgr;
}

// Each default list is a function-local static built once on the first call; the returned
// reference stays valid for the rest of the program.
const QStringList &VXItemsListCustomMgr::defaultGenres() {
  // ID3v1 genres 0 to 29.
  static const QStringList list{
      "Blues",      "Classic Rock", "Country",     "Dance",    "Disco",       "Funk",
      "Grunge",     "Hip-Hop",      "Jazz",        "Metal",    "New Age",     "Oldies",
      "Other",      "Pop",          "R&B",         "Rap",      "Reggae",      "Rock",
      "Techno",     "Industrial",   "Alternative", "Ska",      "Death Metal", "Pranks",
      "Soundtrack", "Euro-Techno",  "Ambient",     "Trip-Hop", "Vocal",       "Jazz+Funk"};
  return list;
}

const QStringList &VXItemsListCustomMgr::defaultMoods() {
  static const QStringList list{"Angry", "Groovy",   "Happy",  "Party",         "Quirky", "Rockin",
                                "Sad",   "Soothing", "Spooky", "Sunday Brunch", "Trippy", "Work"};
  return list;
}

const QStringList &VXItemsListCustomMgr::defaultMediaKinds() {
  static const QStringList list{"Movie",      "Normal",  "Audiobook", "Music Video",
                                "Short Film", "TV Show", "Ringtone",  "iTunes U"};
  return list;
}

VXItemsListCustomMgr::VXItemsListCustomMgr() {
  reload();
}

void VXItemsListCustomMgr::reload() {
  // The store is read before the lock is taken, so the mutex is held only for the three
  // assignments.
  QStringList genres = storedOr(GenreKey, defaultGenres());
  QStringList moods = storedOr(MoodKey, defaultMoods());
  QStringList kinds = storedOr(MediaKindKey, defaultMediaKinds());
  QMutexLocker lock(&mutex_);
  aryGenres_ = std::move(genres);
  aryMood_ = std::move(moods);
  aryMediaKind_ = std::move(kinds);
}

QStringList VXItemsListCustomMgr::aryGenres() const {
  QMutexLocker lock(&mutex_);
  return aryGenres_;
}
void VXItemsListCustomMgr::setAryGenres(const QStringList &items) {
  QMutexLocker lock(&mutex_);
  aryGenres_ = items;
}
QStringList VXItemsListCustomMgr::aryMood() const {
  QMutexLocker lock(&mutex_);
  return aryMood_;
}
void VXItemsListCustomMgr::setAryMood(const QStringList &items) {
  QMutexLocker lock(&mutex_);
  aryMood_ = items;
}
QStringList VXItemsListCustomMgr::aryMediaKind() const {
  QMutexLocker lock(&mutex_);
  return aryMediaKind_;
}
void VXItemsListCustomMgr::setAryMediaKind(const QStringList &items) {
  QMutexLocker lock(&mutex_);
  aryMediaKind_ = items;
}

void VXItemsListCustomMgr::archiveToLocal() {
  // The lists are copied under the lock and written afterwards, so the store is never called while
  // mutex_ is held.
  QStringList genres, moods, kinds;
  {
    QMutexLocker lock(&mutex_);
    genres = aryGenres_;
    moods = aryMood_;
    kinds = aryMediaKind_;
  }
  UserDefaults &defaults = UserDefaults::standard();
  // Skipping empty lists matches storedOr: an empty stored list would read back as the default
  // anyway.
  if (!genres.isEmpty()) defaults.setObject(genres, GenreKey);
  if (!moods.isEmpty()) defaults.setObject(moods, MoodKey);
  if (!kinds.isEmpty()) defaults.setObject(kinds, MediaKindKey);
  defaults.synchronize();
}
