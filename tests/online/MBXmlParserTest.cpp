/*
 * Feeds recorded MusicBrainz XML answers, loaded by name through onlinetest::answer, into
 * VXMBXmlParser and checks the structs it fills. parseSearch fills a VXMBSearchAnswer with
 * recordings, their artist credits and releases. parseRelease fills a VXMBRelease down to media,
 * tracks, ISRCs and work relations. On failure, each parser returns false and writes a reason into
 * the QString it is given.
 */
#include <gtest/gtest.h>

#include "OnlineTestSupport.h"
#include "online/VXMBXmlParser.h"

using onlinetest::answer;

TEST(MBXmlParser, ReadsTheRecordingsOfASearchAnswer) {
  VXMBSearchAnswer a;
  QString why;
  ASSERT_TRUE(VXMBXmlParser::parseSearch(answer("search-several.xml"), &a, &why))
      << why.toStdString();
  // count is the total the answer declares, 27, not the number of recordings parsed, which is
  // three.
  EXPECT_EQ(a.count, 27);
  ASSERT_EQ(a.recordings.size(), 3);
  const VXMBRecording &r = a.recordings[0];
  EXPECT_EQ(r.id, "rec-3");
  EXPECT_EQ(r.title, "Third Song");
  EXPECT_EQ(r.lengthMs, 245000);
  EXPECT_EQ(VXMBNames::creditNames(r.artistCredit), "Band B,Cellist C");
  // Passing true gives sort names instead, still joined by a bare comma, so each sort name keeps
  // its own comma and space inside its entry.
  EXPECT_EQ(VXMBNames::creditNames(r.artistCredit, true), "B, Band,C, Cellist");
  ASSERT_EQ(r.releases.size(), 2);
  EXPECT_EQ(r.releases[0].id, "rel-1");
  EXPECT_EQ(r.releases[0].country, "GB");
  EXPECT_EQ(r.releases[0].releaseGroup.type, "Compilation");
  EXPECT_EQ(r.releases[0].releaseGroup.primaryType, "Album");
  EXPECT_EQ(a.recordings[1].releases[0].title, "Live & Loud");
  EXPECT_TRUE(a.recordings[2].releases.isEmpty());

  // Parsing again into the same struct must replace the three earlier recordings rather than add
  // to them.
  ASSERT_TRUE(VXMBXmlParser::parseSearch(answer("search-none.xml"), &a, &why));
  EXPECT_TRUE(a.recordings.isEmpty());
}

TEST(MBXmlParser, ReadsEveryFieldOfAReleaseLookup) {
  VXMBRelease r;
  QString why;
  ASSERT_TRUE(VXMBXmlParser::parseRelease(answer("release-two-discs.xml"), &r, &why));
  EXPECT_EQ(r.id, "rel-1");
  EXPECT_EQ(r.status, "Official");
  EXPECT_EQ(r.script, "Latn");
  EXPECT_EQ(r.asin, "B00005NX4C");
  EXPECT_TRUE(r.barcode.isEmpty());
  EXPECT_EQ(r.releaseGroup.id, "rg-1");
  ASSERT_EQ(r.labelInfos.size(), 1);
  EXPECT_EQ(r.labelInfos[0].catalogNumber, "CAT 042");
  EXPECT_EQ(r.labelInfos[0].labelName, "Loud Label");
  ASSERT_EQ(r.media.size(), 2);
  EXPECT_EQ(r.media[1].position, 2);
  EXPECT_EQ(r.media[1].trackCount, 2);
  const VXMBTrack &t = r.media[0].tracks[2];
  EXPECT_EQ(t.position, 3);
  // An empty ISRC entry keeps its place in the list instead of being dropped.
  EXPECT_EQ(t.recording.isrcs, QStringList({"GBAAA0100001", "", "GBAAA0100002"}));
  ASSERT_EQ(t.recording.works.size(), 1);  // the producer relation has no work
  EXPECT_EQ(t.recording.works[0].relations.size(), 4);
  EXPECT_EQ(t.recording.works[0].relations[1].artist.sortName, "Young, Ben");
}

// Both parsers must refuse every body and give a reason. The entity case nests three tenfold
// definitions, so each &c; would stand for 10 × 10 × 10 = 1000 characters. The external case
// points an entity at a system file.
TEST(MBXmlParser, RefusesWhatIsNotAPlainAnswer) {
  const struct {
    const char *name;
    QByteArray body;
  } cases[] = {
      {"garbage", "<html><body>Gateway timeout"},
      {"empty", ""},
      {"truncated", answer("release-two-discs.xml").left(900)},
      {"other document", "<metadata><error><text>Not Found</text></error></metadata>"},
      {"entity expansion",
       "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
       "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
       "<metadata><release id=\"r\"><title>&c;</title></release>"
       "<recording-list><recording id=\"x\"><title>&c;</title></recording></recording-list>"
       "</metadata>"},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<metadata><release id=\"r\"><title>&x;</title></release>"
       "<recording-list><recording id=\"x\"><title>&x;</title></recording></recording-list>"
       "</metadata>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    VXMBRelease r;
    VXMBSearchAnswer a;
    QString why;
    EXPECT_FALSE(VXMBXmlParser::parseRelease(c.body, &r, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(VXMBXmlParser::parseSearch(c.body, &a, &why));
    // A refused body leaves no title in the release, even where the body would have supplied one.
    EXPECT_TRUE(r.title.isEmpty());
  }
}
