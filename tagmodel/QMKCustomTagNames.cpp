/*
 * Maps custom tag keys to the names each tag format stores them under, maps names read back to
 * keys, and checks that a format can hold a name. A fixed table pairs each interchange key with
 * its Vorbis and APE name. nativeName and formerName turn a key into the name or names to write,
 * and keyOf turns a name read from a tag back into a key. storable applies each format's naming
 * rules. unstorable and checkStorable run those rules over a file's custom tags before a save, so
 * the save stops with an error instead of dropping a tag.
 */
#include "tagmodel/QMKCustomTagNames.h"

#include <QFileInfo>

#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKSaveError.h"

namespace QMKCustomTagNames {

namespace {

struct Interchange {
  const char *key;   // ID3v2 TXXX description, the custom key
  const char *xiph;  // Vorbis comment and APE name
};
// Every lookup in this table ignores case. ASIN, BARCODE and SCRIPT have the same key and Vorbis
// name, so they never get a former name.
constexpr Interchange kNames[] = {
    {"MusicBrainz Album Id", "MUSICBRAINZ_ALBUMID"},
    {"MusicBrainz Artist Id", "MUSICBRAINZ_ARTISTID"},
    {"MusicBrainz Album Artist Id", "MUSICBRAINZ_ALBUMARTISTID"},
    {"MusicBrainz Release Group Id", "MUSICBRAINZ_RELEASEGROUPID"},
    {"MusicBrainz Release Track Id", "MUSICBRAINZ_RELEASETRACKID"},
    {"MusicBrainz Album Release Country", "RELEASECOUNTRY"},
    {"MusicBrainz Album Status", "RELEASESTATUS"},
    {"MusicBrainz Album Type", "RELEASETYPE"},
    {"ASIN", "ASIN"},
    {"BARCODE", "BARCODE"},
    {"SCRIPT", "SCRIPT"},
};
const QString kFreeform = QStringLiteral("----:com.apple.iTunes:");

// Linear scan. For example, "musicbrainz album id" finds the first entry. Keys not in the table
// give null, and callers then pass them through unchanged.
const Interchange *byKey(const QString &key) {
  for (const Interchange &n : kNames)
    if (key.compare(QLatin1String(n.key), Qt::CaseInsensitive) == 0) return &n;
  return nullptr;
}

// Accepts only UTF-16 units from 0x20 up to last, inclusive; control characters and anything above
// last fail.
bool printableAscii(const QString &name, char16_t last) {
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() > last) return false;
  return true;
}

}  // namespace

QString nativeName(const QString &key, Kind kind) {
  const Interchange *n = byKey(key);
  if (!n) return key;
  // The name uses the table's spelling, not the caller's case. For example, "asin" becomes
  // "----:com.apple.iTunes:ASIN".
  if (kind == Kind::MP4) return kFreeform + QLatin1String(n->key);
  return QLatin1String(n->xiph);
}

QString formerName(const QString &key, Kind kind) {
  const Interchange *n = byKey(key);
  // MP4 has no former name because its native name is already built from the key itself.
  if (!n || kind == Kind::MP4) return {};
  const QString former = QLatin1String(n->key);
  // "MusicBrainz Album Id" has the former name "MusicBrainz Album Id". "ASIN" differs from its
  // Vorbis name only in case, so it has none.
  return former.compare(QLatin1String(n->xiph), Qt::CaseInsensitive) == 0 ? QString() : former;
}

QString keyOf(const QString &name, Kind kind, bool *isInterchange) {
  if (isInterchange) *isInterchange = false;
  for (const Interchange &n : kNames) {
    const QString key = QLatin1String(n.key);
    if (kind == Kind::MP4) {
      // For MP4 only the freeform prefix plus the key matches; a bare key is left as read.
      if (name.compare(kFreeform + key, Qt::CaseInsensitive) == 0) {
        if (isInterchange) *isInterchange = true;
        return key;
      }
      continue;
    }
    // The Vorbis/APE name is tested before the bare key for each entry, and only this match
    // reports the interchange name.
    if (name.compare(QLatin1String(n.xiph), Qt::CaseInsensitive) == 0) {
      if (isInterchange) *isInterchange = true;
      return key;
    }
    // A name equal to the key maps to the same key but leaves isInterchange false, so the caller
    // lets the interchange name win when both are present.
    if (name.compare(key, Qt::CaseInsensitive) == 0) return key;
  }
  // Names outside the table come back exactly as read.
  return name;
}

bool storable(const QString &name, Kind kind) {
  switch (kind) {
    case Kind::Xiph:
      // The upper bound 0x7D excludes '~' and DEL. '=' would split the field name from its value.
      return !name.isEmpty() && printableAscii(name, 0x7D) && !name.contains(u'=');
    case Kind::APE: {
      // The comparison is made after toUpper, so "tag" and "Oggs" are refused as well.
      static const QStringList reserved = {"ID3", "TAG", "OGGS", "MP+"};
      return name.size() >= 2 && name.size() <= 255 && printableAscii(name, 0x7E) &&
             !reserved.contains(name.toUpper());
    }
    case Kind::MP4: {
      // MP4 names may only hold characters up to 0xFF.
      for (const QChar c : name)
        if (c.unicode() > 0xFF) return false;
      if (name.startsWith(u"----:")) {
        // "----:com.apple.iTunes:ASIN" splits into a mean and "ASIN". The rest is rejoined so the
        // name part may itself contain colons. "----:mean:" fails because its name part is empty.
        const QStringList parts = name.mid(5).split(u':');
        return parts.size() >= 2 && !parts[0].isEmpty() && !parts.mid(1).join(u':').isEmpty();
      }
      // Any other MP4 name must be an atom of exactly four characters.
      return name.size() == 4;
    }
  }
  return false;
}

QStringList unstorable(const QMKAudioFile &file, Kind kind) {
  QStringList out;
  const QMKCustomTags &tags = file.dicCustomTags();
  for (auto it = tags.cbegin(); it != tags.cend(); ++it)
    if (!it.value().isEmpty() && !storable(nativeName(it.key(), kind), kind)) out << it.key();
  return out;
}

bool checkStorable(QMKAudioFile &file, Kind kind, QMKError *error) {
  const QStringList bad = unstorable(file, kind);
  if (bad.isEmpty()) return true;
  QStringList quoted;
  // Each offending key is put in curly quotes, and the keys are joined with commas for the
  // message.
  for (const QString &k : bad) quoted << QStringLiteral("\u201C%1\u201D").arg(k);
  QMKFormatSupport::reportSaveFailure(
      file, error, QMKSaveError::Domain, QMKSaveError::UnstorableTagCode,
      QStringLiteral("The tags of \u201C%1\u201D cannot hold the custom tag %2; nothing was saved.")
          .arg(QFileInfo(file.filePath()).fileName(), quoted.join(QStringLiteral(", "))));
  return false;
}

}  // namespace QMKCustomTagNames
