/*
 * Reads tag values out of a file name using a comma-separated pattern of tag items and literal
 * separators. tagKeyOf decides which items name a tag. getTagsObjWithFileName walks the pattern,
 * handing the name text before each separator to the latest tag item. updateAudioFile writes the
 * non-empty values into the file's dictionary and marks the file modified. The palette lists give
 * the token keys and their translations for building patterns.
 */
#include "editing/engine/VXFileNameToTagParser.h"

#include <QFileInfo>
#include <QSet>

#include "editing/engine/VXRenameNameBuilder.h"
#include "platform/Localizer.h"
#include "tagmodel/QMKTagMap.h"

namespace VXFileNameToTagParser {

const QStringList &paletteKeys() {
  static const QStringList list = {"token_Filename", "token_Title",    "token_Track",
                                   "token_Artist",   "token_Album",    "token_AlbumArtist",
                                   "token_Year",     "token_Genre",    "token_Publisher",
                                   "token_Composer", "token_Copyright"};
  return list;
}

const QStringList &paletteTexts() {
  // Translated once, on the first call, and reused after that.
  static const QStringList list = [] {
    QStringList out;
    for (const QString &key : paletteKeys()) out << Localizer::tr(key);
    return out;
  }();
  return list;
}

QString defaultPattern() {
  return QStringLiteral("%1,_,%2").arg(Localizer::tr(QStringLiteral("token_Track")),
                                       Localizer::tr(QStringLiteral("token_Title")));
}

QString tagKeyOf(const QString &item) {
  // Built once: every ID3v2 map key except the album image. Without that map the set stays empty,
  // and only the translated Year item resolves.
  static const QSet<QString> textKeys = [] {
    QSet<QString> keys;
    const QMKTagMapDic *id3 = QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::ID3v2);
    if (id3)
      for (const QString &key : id3->keys())
        if (key != QMKField::AlbumImg) keys.insert(key);
    return keys;
  }();
  if (item.isEmpty()) return {};
  if (textKeys.contains(item)) return item;
  // The translated Year token maps to the "Date" field; any other item that is not a key counts as
  // a separator.
  if (item == Localizer::tr(QStringLiteral("token_Year"))) return QStringLiteral("Date");
  return {};
}

QList<VXFileNameTagObj> getTagsObjWithFileName(const QString &fileName, const QString &pattern) {
  // Works on the name without its extension.
  QString rest = VXRenameNameBuilder::baseNameOf(fileName);
  const QStringList items = pattern.split(u',');
  QString current;
  QList<VXFileNameTagObj> rows;
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString &item = items[i];
    const QString key = tagKeyOf(item);
    // Separators before the first tag item are skipped, since there is no tag yet to take their
    // text.
    if (!key.isEmpty()) current = key;
    if (current.isEmpty()) continue;
    if (!key.isEmpty()) {
      // A tag item takes text only when it is last, and then it takes all that remains. In
      // "Artist,Title" Artist gets nothing and Title gets the whole name.
      if (i == items.size() - 1) rows << VXFileNameTagObj::itemWithName(current, rest);
      continue;
    }
    if (item.isEmpty()) continue;
    // The text up to the separator's first occurrence goes to the current tag. For example, if the
    // items resolve, "Track,_,Title" on "07_Song.mp3" gives Track "07" and Title "Song". A
    // separator that is not found is skipped.
    const qsizetype at = rest.indexOf(item);
    if (at < 0) continue;
    rows << VXFileNameTagObj::itemWithName(current, rest.left(at));
    rest = rest.mid(at + item.size());
  }
  return rows;
}

bool updateAudioFile(QMKAudioFile &file, const QString &pattern, QList<VXFileNameTagObj> *out) {
  const QList<VXFileNameTagObj> rows = getTagsObjWithFileName(file.fileName(), pattern);
  if (out) *out = rows;
  bool changed = false;
  for (const VXFileNameTagObj &row : rows) {
    // Empty values never clear a field, and the file is marked only when at least one value was
    // written.
    if (row.tagName.isEmpty() || row.tagValue.isEmpty()) continue;
    file.dicReadInfo().setText(row.tagName, row.tagValue);
    changed = true;
  }
  if (changed) file.setStatus(QMKAudioFile::Modified);
  return changed;
}

}  // namespace VXFileNameToTagParser
