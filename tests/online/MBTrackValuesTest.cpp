/*
 * Tests the MusicBrainz pieces that turn a parsed release into tag values: which track row is
 * preselected, the value of each tag for each recording, the names of the rows, and the text of
 * the search query. twoDiscs parses a two-disc fixture that the track tests share.
 */
#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "online/VXMBKeyTypes.h"
#include "online/VXMBQuery.h"
#include "online/VXMBTrackValues.h"
#include "online/VXMBXmlParser.h"

namespace K = VXMBKeyTypes;

namespace {
// A failed parse fails the calling test through EXPECT_TRUE, but still returns whatever was filled
// in.
VXMBRelease twoDiscs() {
  VXMBRelease r;
  QString why;
  EXPECT_TRUE(VXMBXmlParser::parseRelease(onlinetest::answer("release-two-discs.xml"), &r, &why));
  return r;
}
}  // namespace

TEST(MBTrackValues, DefaultRowFollowsTitleThenArtistMatches) {
  // Rows: disc 1 is row 0 with tracks 1-3, disc 2 is row 4 with tracks 5-6.
  const struct {
    const char *title, *artist;
    int row;
  } cases[] = {
      {"Third Song", "Band B", 3},                         // title and artist on the same track
      {"third song (remastered)", "band b & friends", 3},  // contained, any case
      {"Unknown", "Band B", 6},                            // the last artist match
      {"Second Song", "Nobody", 2},                        // a title match alone
      {"Nothing", "Nobody", 1},                            // no match: the first track
      {"", "", 1},
  };
  const VXMBRelease release = twoDiscs();
  for (const auto &c : cases)
    EXPECT_EQ(VXMBTrackValues::build(release, c.title, c.artist).defaultRow, c.row)
        << c.title << " / " << c.artist;

  VXMBRelease empty = release;
  empty.media.clear();
  // With no media there are no track rows, yet defaultRow is still 1.
  EXPECT_EQ(VXMBTrackValues::build(empty, "Third Song", "Band B").defaultRow, 1);
}

TEST(MBTrackValues, ValuesOfATrackOnEachDisc) {
  const VXMBTrackValues v = VXMBTrackValues::build(twoDiscs(), "", "");
  // Values are looked up first by recording id, then by key type.
  const auto third = v.byRecordingId.value("rec-3");
  const struct {
    int type;
    const char *value;
  } expected[] = {
      {K::Title, "Third Song"},
      {K::Artist, "Band B"},
      {K::Album, "Mixed Bag"},
      {K::Track, "03/03"},
      {K::Date, "2001-05-07"},
      {K::AlbumArtist, "Various Artists"},
      {K::SortAlbumArtist, "Various Artists"},
      {K::SortArtist, "B, Band"},
      {K::Composer, "Anna Xavier,Ben Young"},
      {K::SortComposer, "Xavier, Anna,Young, Ben"},
      {K::Lyricist, "Cleo Zane"},
      {K::ASIN, "B00005NX4C"},
      {K::Barcode, ""},
      {K::Catalog, "CAT 042"},
      {K::PartOfCompilation, "1"},
      {K::DiscNumber, "01/02"},
      {K::ISRC, "GBAAA0100001;GBAAA0100002"},
      {K::MediaType, "CD"},
      {K::Publisher, "Loud Label"},
      {K::Script, "Latn"},
      {K::ArtistId, "art-b"},
      {K::AlbumId, "rel-1"},
      {K::ReleaseTrackId, "rec-3"},
      {K::ReleaseGroupId, "rg-1"},
      {K::AlbumArtistId, "art-va"},
      {K::ReleaseCountry, "GB"},
      {K::AlbumStatus, "Official"},
      {K::AlbumType, "Album/Compilation"},
  };
  for (const auto &e : expected)
    EXPECT_EQ(third.value(e.type), QString(e.value)) << K::displayName(e.type).toStdString();
  EXPECT_FALSE(third.contains(K::Arranger));  // no arranger: no value at all

  const auto fifth = v.byRecordingId.value("rec-5");
  // The track total counts only the tracks on the track's own disc, so disc 2's second track reads
  // 02/02.
  EXPECT_EQ(fifth.value(K::Track), "02/02");  // disc 2's own track count
  EXPECT_EQ(fifth.value(K::DiscNumber), "02/02");

  // A release credited to a single artist and with no release group is not a compilation.
  VXMBRelease single = twoDiscs();
  single.artistCredit = {VXMBArtist{"a1", "Various Artists Tribute", ""}};
  single.releaseGroup = {};
  const auto one = VXMBTrackValues::build(single, "", "").byRecordingId.value("rec-1");
  EXPECT_EQ(one.value(K::PartOfCompilation), "0");
  EXPECT_EQ(one.value(K::AlbumType), "");  // never a bare "/"
}

// Row keys 29 and -1 are out of range and give empty strings. AlbumId is a custom field, while
// Catalog is not.
TEST(MBKeyTypes, NamesTheTwentyNineRows) {
  EXPECT_EQ(K::fieldKey(K::Track), "Track");
  EXPECT_EQ(K::displayName(K::Track), "Track Number");
  EXPECT_EQ(K::fieldKey(K::Arranger), "ARRANGER");
  EXPECT_TRUE(K::isCustom(K::AlbumId));
  EXPECT_FALSE(K::isCustom(K::Catalog));
  EXPECT_TRUE(K::fieldKey(29).isEmpty());
  EXPECT_TRUE(K::displayName(-1).isEmpty());
}

// Quoted parts are joined with AND, and a value without a title leaves a leading space before its
// first field. Quotes and backslashes inside a value get a backslash in front, and empty input
// gives an empty query.
TEST(MBQuery, BuildsAndEscapesTheQuery) {
  const struct {
    const char *title, *artist, *album, *query;
  } cases[] = {
      {"", "", "Blue", " release:\"Blue\""},
      {"Song", "", "Blue", "\"Song\" AND release:\"Blue\""},
      {"Song", "Band", "Blue", "\"Song\" AND artist:\"Band\" AND release:\"Blue\""},
      {"", "Band", "", " artist:\"Band\""},
      {"12\" Mix", "", "", "\"12\\\" Mix\""},
      {"a\\b", "", "", "\"a\\\\b\""},
      {"", "", "", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(VXMBQuery::build(c.title, c.artist, c.album), QString(c.query)) << c.title;
}
