/*
 * Keeps a static table of tag columns, built on the first call and kept for the rest of the run,
 * with lookups by identifier, by sort key and in a separate numbered table. entry uses a hash
 * built once from entries that maps each identifier to its position. getterForSortKey and numberOf
 * scan linearly. valueRef lets loops over many files read stored field text without copying it.
 */
#include "library/VXColumnCatalog.h"

#include <QHash>

#include "platform/Localizer.h"

const QString VXColumnCatalog::StatusColumn = QStringLiteral("Status");
const QString VXColumnCatalog::NumberColumn = QStringLiteral("Number");

QString VXColumnEntry::localizedTitle() const {
  return Localizer::tr(titleKey);
}

const QString *VXColumnEntry::valueRef(const QMKAudioFile &file, QString &scratch) const {
  // An empty fieldKey ("Filename" is the only such entry) means the value is computed. The
  // getter's result goes into scratch and scratch's address is returned, so the caller's scratch
  // must outlive the pointer.
  if (fieldKey.isEmpty()) {
    scratch = valueOf(file);
    return &scratch;
  }
  const QMKFieldDictionary &fields = file.dicReadInfo();
  const auto it = fields.constFind(fieldKey);
  // The result is null when the key is absent, and also when the stored variant holds something
  // other than a QString; the getter is not used as a fallback.
  return it == fields.cend() ? nullptr : std::get_if<QString>(&it.value());
}

const QList<VXColumnEntry> &VXColumnCatalog::entries() {
  using F = QMKAudioFile;
  // Each row gives identifier, title key, sort key, getter, default width and field key. Names
  // differ across these, e.g. "Year" sorts by "date" and reads "Date", and "Comments" reads
  // "Comment".
  static const QList<VXColumnEntry> list = {
      {"Filename", "File Name", "fileName", &F::fileName, 100, ""},
      {"Title", "Title", "title", &F::title, 100, "Title"},
      {"Artist", "Artist", "artist", &F::artist, 95, "Artist"},
      {"AlbumArtist", "Album Artist", "albumArtist", &F::albumArtist, 95, "AlbumArtist"},
      {"Album", "Album", "album", &F::album, 95, "Album"},
      {"Track", "Track #", "track", &F::track, 65, "Track"},
      {"Genre", "Genre", "genre", &F::genre, 85, "Genre"},
      {"Year", "Year", "date", &F::date, 65, "Date"},
      {"Publisher", "Publisher", "publisher", &F::publisher, 95, "Publisher"},
      {"Composer", "Composer", "composer", &F::composer, 85, "Composer"},
      {"Grouping", "Grouping", "grouping", &F::grouping, 85, "Grouping"},
      {"ReleaseTime", "Release Time", "releaseTime", &F::releaseTime, 85, "ReleaseTime"},
      {"Comments", "Comments", "comment", &F::comment, 100, "Comment"},
      {"EncodedBy", "Encoded By", "encodedBy", &F::encodedBy, 80, "EncodedBy"},
      {"Conductor", "Conductor", "conductor", &F::conductor, 80, "Conductor"},
      {"Mood", "Mood", "mood", &F::mood, 80, "Mood"},
      {"MediaKind", "Media Kind", "mediaType", &F::mediaType, 80, "MediaType"},
      {"Copyright", "Copyright", "copyright", &F::copyright, 100, "Copyright"},
  };
  return list;
}

const VXColumnEntry *VXColumnCatalog::entry(const QString &identifier) {
  // Built on the first call. insert would keep the last position of a repeated identifier, and the
  // catalogue has none.
  static const QHash<QString, int> index = [] {
    QHash<QString, int> h;
    for (int i = 0; i < entries().size(); ++i) h.insert(entries()[i].identifier, i);
    return h;
  }();
  const auto it = index.constFind(identifier);
  // The pointer goes into the static list, so it stays valid for the rest of the run.
  return it == index.constEnd() ? nullptr : &entries()[*it];
}

const QMap<int, QString> &VXColumnCatalog::numberedColumns() {
  static const QMap<int, QString> table = {
      {1, "Filename"},  {2, "Title"},     {3, "Artist"},     {4, "AlbumArtist"},
      {5, "Album"},     {6, "Track"},     {7, "Genre"},      {8, "Year"},
      {9, "Publisher"}, {10, "Composer"}, {11, "Copyright"},
  };
  return table;
}

int VXColumnCatalog::numberOf(const QString &identifier) {
  const auto &table = numberedColumns();
  // Reverse lookup over the 11 rows, e.g. "Track" gives 6 and "Mood" gives 0. 0 is not a key, so
  // it reliably means "not numbered".
  for (auto it = table.constBegin(); it != table.constEnd(); ++it)
    if (it.value() == identifier) return it.key();
  return 0;
}

QStringList VXColumnCatalog::defaultColumns() {
  return {QStringLiteral("Filename"), QStringLiteral("Artist"), QStringLiteral("Track"),
          QStringLiteral("Year")};
}

VXColumnEntry::Getter VXColumnCatalog::getterForSortKey(const QString &sortKey) {
  // Returns the first match in canonical order, e.g. "date" gives &QMKAudioFile::date, and
  // "Status" gives nullptr.
  for (const auto &e : entries())
    if (e.sortKey == sortKey) return e.getter;
  return nullptr;
}
