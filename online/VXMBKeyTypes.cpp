/*
 * Maps each key type of the MusicBrainz field table to its file field key, its row title and its
 * custom-tag flag through one constant table indexed by the type. A type outside 0 to kCount-1
 * gives empty strings and false rather than reading past the table.
 */
#include "online/VXMBKeyTypes.h"

namespace VXMBKeyTypes {

namespace {
struct Row {
  const char *fieldKey;
  const char *displayName;
  bool custom;
};
// Rows must stay in the enum's order because the type is used directly as the index. For example,
// type 3 (Track) reads "Track" and "Track Number". Rows marked true go to the custom tags instead
// of the standard fields.
constexpr Row kRows[kCount] = {
    {"Title", "Title", false},
    {"Artist", "Artist", false},
    {"Album", "Album", false},
    {"Track", "Track Number", false},
    {"Date", "Date", false},
    {"AlbumArtist", "Album Artist", false},
    {"SortAlbumArtist", "Sort Album Artist", false},
    {"SortArtist", "Sort Artist", false},
    {"Composer", "Composer", false},
    {"SortComposer", "Sort Composer", false},
    {"Lyricist", "Lyricist", false},
    {"ARRANGER", "Arranger", false},
    {"ASIN", "ASIN", true},
    {"BARCODE", "Barcode", true},
    {"Catalog", "Catalog Number", false},
    {"PartOfCompilation", "Compilation(iTunes)", false},
    {"DiscNumber", "Disc Number", false},
    {"ISRC", "ISRC", false},
    {"MediaType", "Media", false},
    {"Publisher", "Record Label", false},
    {"SCRIPT", "Script", true},
    {"MusicBrainz Artist Id", "MusicBrainz Artist Id", true},
    {"MusicBrainz Album Id", "MusicBrainz Album Id", true},
    {"MusicBrainz Release Track Id", "MusicBrainz Release Track Id", true},
    {"MusicBrainz Release Group Id", "MusicBrainz Release Group Id", true},
    {"MusicBrainz Album Artist Id", "MusicBrainz Album Artist Id", true},
    {"MusicBrainz Album Release Country", "MusicBrainz Album Release Country", true},
    {"MusicBrainz Album Status", "MusicBrainz Album Status", true},
    {"MusicBrainz Album Type", "MusicBrainz Album Type", true},
};
bool inRange(int type) {
  return type >= 0 && type < kCount;
}
}  // namespace

QString fieldKey(int type) {
  return inRange(type) ? QString::fromLatin1(kRows[type].fieldKey) : QString();
}
QString displayName(int type) {
  return inRange(type) ? QString::fromLatin1(kRows[type].displayName) : QString();
}
bool isCustom(int type) {
  return inRange(type) && kRows[type].custom;
}

}  // namespace VXMBKeyTypes
