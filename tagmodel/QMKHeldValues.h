#pragma once

#include <QString>

#include "tagmodel/QMKAudioFile.h"

namespace TagLib {
namespace MP4 {
class Tag;
}
}  // namespace TagLib

// The values a tag holds before a save, read the way a file shows them (pictures left out:
// the writers match those by their bytes). A save writes a field only where the value to
// be written differs from these; every other field keeps its native entries exactly as
// they are (all frames, languages, descriptions, ratings, flags). Read from the very tag
// being written, so values that came from another tag (ID3v1, an APE tag that a save
// drops) are still written, and nothing per file is kept between read and save.
struct QMKHeldValues {
  QMKFieldDictionary fields;
  QMKCustomTags customTags;
  QMKCustomTags urlCustomTags;

  static QMKHeldValues ofID3v2(TagLib::ID3v2::Tag *tag);
  static QMKHeldValues ofAPE(TagLib::APE::Tag *tag);
  static QMKHeldValues ofMP4(TagLib::MP4::Tag *tag);

  // Whether writing value to the field would change nothing: an absent field and the
  // empty text count as the same (neither has anything to write).
  bool holdsText(const QString &key, const QString &value) const;
  bool holdsCustomTag(const QString &key, const QString &value) const;
  bool holdsURLCustomTag(const QString &key, const QString &value) const;
};

// Number fields: a value that does not read as a number is never written (a stored
// number is left as it was rather than becoming 0); an empty one writes nothing.
namespace QMKNumberField {
// Whether key holds a number ("Track", "DiscNumber", "BPM", "Rating").
bool isNumberField(const QString &key);
// Whether text reads as the number key stores: digits, for "Track" and "DiscNumber"
// optionally "/" and the total ("5", "05", "5/12", "/12"); spaces around are allowed.
bool isNumberText(const QString &key, const QString &text);
// Whether a save must leave key's native entry alone because text is not a number.
inline bool isUnwritable(const QString &key, const QString &text) {
  return !text.isEmpty() && isNumberField(key) && !isNumberText(key, text);
}
}  // namespace QMKNumberField
