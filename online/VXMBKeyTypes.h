#pragma once

#include <QString>

// The 29 rows of the MusicBrainz window's field table: for each key type, the field key
// written into the audio file, its row title and whether it goes into the custom tags.
namespace VXMBKeyTypes {
constexpr int kCount = 29;
enum : int {
  Title = 0,
  Artist,
  Album,
  Track,
  Date,
  AlbumArtist,
  SortAlbumArtist,
  SortArtist,
  Composer,
  SortComposer,
  Lyricist,
  Arranger,
  ASIN,
  Barcode,
  Catalog,
  PartOfCompilation,
  DiscNumber,
  ISRC,
  MediaType,
  Publisher,
  Script,
  ArtistId,
  AlbumId,
  ReleaseTrackId,
  ReleaseGroupId,
  AlbumArtistId,
  ReleaseCountry,
  AlbumStatus,
  AlbumType
};
// Empty outside 0 to 28.
QString fieldKey(int type);
// The row title's localisation key; empty outside 0 to 28.
QString displayName(int type);
bool isCustom(int type);
}  // namespace VXMBKeyTypes
