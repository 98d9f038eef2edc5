/*
 * Decides whether a custom tag key may be written to a file. check refuses an empty key first. It
 * then compares the key with the native names of the standard fields in each tag the file type is
 * written to, and only after that applies the tag's format rule. A key that both clashes and
 * cannot be stored is therefore reported as a conflict. MP4, APE, FLAC and Ogg have a format rule;
 * every other type is checked against the ID3v2 map only, case-sensitively, and is never refused
 * as unstorable.
 */
#include "editing/VXCustomTagKeyRules.h"

#include "platform/Localizer.h"
#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKTagMap.h"

namespace {

// True when every character lies in low..high and, if except is non-zero, is not except. An empty
// key passes, so length limits are left to the callers. With except '=', "ALBUM=X" fails at the
// '='.
bool allIn(const QString &key, char16_t low, char16_t high, char16_t except = 0) {
  for (QChar c : key)
    if (c.unicode() < low || c.unicode() > high || (except && c.unicode() == except)) return false;
  return true;
}

// Vorbis comment field names: printable ASCII up to '}' without '='.
bool xiphStorable(const QString &key) {
  return allIn(key, 0x20, 0x7D, u'=');
}

// Takes keys of 2 to 255 characters from space to '~'. A reserved word is refused only as the
// whole key and in any case, so "tag" is refused but "TAGS" passes.
bool apeStorable(const QString &key) {
  if (key.size() < 2 || key.size() > 255 || !allIn(key, 0x20, 0x7E)) return false;
  for (const char *reserved : {"ID3", "TAG", "OGGS", "MP+"})
    if (key.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0) return false;
  return true;
}

// An atom name of four Latin-1 characters, or a free-form "----:mean:name".
bool mp4Storable(const QString &key) {
  // A key starting with "----" must split on ':' into exactly three parts with a non-empty mean
  // and name. "----:com.x:MOOD" passes; "----:MOOD" (two parts) and "----:a:b:c" (four parts)
  // fail.
  if (key.startsWith(QLatin1String("----"))) {
    const QStringList parts = key.split(QLatin1Char(':'));
    return parts.size() == 3 && parts[0] == QLatin1String("----") && !parts[1].isEmpty() &&
           !parts[2].isEmpty();
  }
  return key.size() == 4 && allIn(key, 0x20, 0xFF);
}

bool clashes(const QString &key, qint64 kind, Qt::CaseSensitivity cs) {
  const QMKTagMapDic *map = QMKTagMap::sharedMap().getTagMapDicWithTagType(kind);
  // A tag type without a map has nothing to clash with.
  if (!map) return false;
  for (const auto &[field, native] : map->entries()) {
    // With an ID3v2 entry "TXXX:MOOD", the key "MOOD" clashes through the description check below,
    // while "mood" does not, because ID3v2 compares case-sensitively.
    if (native.compare(key, cs) == 0) return true;
    // A user text frame with this description is read as the standard field.
    if (native.startsWith(QLatin1String("TXXX:")) && native.mid(5).compare(key, cs) == 0)
      return true;
  }
  return false;
}

QString unstorable(const QString &key, const QString &rule) {
  return Localizer::format(
      QStringLiteral("The \"Tag Key\" \"%@\" cannot be stored in this file: %@"), key,
      Localizer::tr(rule));
}

}  // namespace

bool VXCustomTagKeyRules::keysIgnoreCase(const QMKAudioFile &file) {
  const int t = file.eumFileType();
  return t == QMKAudioFile::APE || t == QMKAudioFile::FLAC || t == QMKAudioFile::Ogg;
}

bool VXCustomTagKeyRules::isMP3File(const QMKAudioFile &file) {
  const int t = file.eumFileType();
  return t == QMKAudioFile::MPEG || t == QMKAudioFile::AIFF || t == QMKAudioFile::WAV;
}

VXCustomTagKeyRules::Result VXCustomTagKeyRules::check(const QMKAudioFile &file,
                                                       const QString &key) {
  if (key.isEmpty())
    return {Verdict::Empty, Localizer::tr(QStringLiteral("The \"Tag Key\" is required!"))};

  // The tags this file's custom tags are written to. A FLAC file gets both its comments and
  // an ID3v2 tag, whichever the settings prefer.
  struct Target {
    qint64 kind;
    Qt::CaseSensitivity cs;
  };
  QList<Target> targets;
  QString rule;
  // Stays true for types with no format rule, so the default case refuses only empty or clashing
  // keys.
  bool storable = true;
  switch (file.eumFileType()) {
    case QMKAudioFile::MP4:
      targets = {{QMKTagMap::MP4, Qt::CaseSensitive}};
      storable = mp4Storable(key);
      rule = QStringLiteral("use a name of four characters, or ----:mean:name.");
      break;
    case QMKAudioFile::APE:
      targets = {{QMKTagMap::APE, Qt::CaseInsensitive}};
      storable = apeStorable(key);
      rule = QStringLiteral(
          "use 2 to 255 printable ASCII characters; ID3, TAG, OggS and MP+ are reserved.");
      break;
    case QMKAudioFile::FLAC:
      targets = {{QMKTagMap::Xiph, Qt::CaseInsensitive}, {QMKTagMap::ID3v2, Qt::CaseSensitive}};
      storable = xiphStorable(key);
      rule = QStringLiteral("use printable ASCII characters other than \"=\".");
      break;
    case QMKAudioFile::Ogg:
      targets = {{QMKTagMap::Xiph, Qt::CaseInsensitive}};
      storable = xiphStorable(key);
      rule = QStringLiteral("use printable ASCII characters other than \"=\".");
      break;
    default:
      targets = {{QMKTagMap::ID3v2, Qt::CaseSensitive}};
      break;
  }
  for (const Target &t : targets)
    if (clashes(key, t.kind, t.cs))
      return {Verdict::Conflict,
              Localizer::format(QStringLiteral("The \"Tag Key\" you input \"%@\" is confict with "
                                               "standardized tags,Please enter a new \"Tag "
                                               "Key\"!"),
                                key)};
  if (!storable) return {Verdict::Unstorable, unstorable(key, rule)};
  return {};
}
