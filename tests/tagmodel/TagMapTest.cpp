/*
 * Checks the tables of the shared QMKTagMap: which tag kinds get a dictionary and how many rows it
 * has, the order of its rows, the native ids its keys map to, and lookups by ID3v2 name. Kinds are
 * looked up by exact value, so only the single values listed get a map. The last test makes sure
 * threads all obtain the same shared instance.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <vector>

#include "tagmodel/QMKTagMap.h"

namespace {

// Returns null when a kind has no dictionary. The tests never free the pointer it returns.
const QMKTagMapDic *mapOf(qint64 kind) {
  return QMKTagMap::sharedMap().getTagMapDicWithTagType(kind);
}

TEST(TagMap, KindsAreExactAndSized) {
  const struct {
    qint64 kind;
    int size;  // -1: no map
  } cases[] = {{1, 0},  {2, 54}, {4, 53}, {8, 53},  {16, 53}, {32, 54},
               {0, -1}, {3, -1}, {6, -1}, {64, -1}, {-1, -1}, {-2, -1}};
  for (const auto &c : cases) {
    const QMKTagMapDic *map = mapOf(c.kind);
    if (c.size < 0) {
      EXPECT_EQ(map, nullptr) << c.kind;
    } else {
      ASSERT_NE(map, nullptr) << c.kind;
      EXPECT_EQ(map->size(), c.size) << c.kind;
    }
  }
}

TEST(TagMap, RowOrderFollowsTheTable) {
  // The test names kind 2's keys id3Keys, and the other maps are compared against them.
  const QStringList id3Keys = mapOf(2)->keys();
  ASSERT_EQ(id3Keys.size(), 54);
  EXPECT_EQ(id3Keys.mid(0, 5), (QStringList{"AlbumImg", "Title", "Date", "Track", "LRC"}));
  EXPECT_EQ(id3Keys.mid(47), (QStringList{"MediaType", "ARRANGER", "ENGINEER", "PRODUCER",
                                          "DJMIXER", "MIXER", "TIPL"}));
  // The other maps walk the same rows, less the pseudo-key.
  for (qint64 kind : {4, 8, 16}) EXPECT_EQ(mapOf(kind)->keys(), id3Keys.mid(0, 53)) << kind;
  // Kind 32 keeps all 54 rows, TIPL included.
  EXPECT_EQ(mapOf(32)->keys(), id3Keys);
  // entries() pairs each key with its native id in row order, so the second row is Title with
  // TIT2.
  EXPECT_EQ(mapOf(2)->entries().at(1), std::make_pair(QString("Title"), QString("TIT2")));
}

TEST(TagMap, OddSpellingsAndNativeIdsAreKept) {
  const struct {
    qint64 kind;
    const char *key;
    // The keys "PodcastCategoy" and "PodCastURL" are spelled as the table holds them, and the
    // correctly spelled "PodcastCategory" has no entry.
    QString native;  // null: no entry
  } cases[] = {
      {2, "Catalog", "TXXX:CATALOGNUMBER"},
      {2, "TIPL", "TIPL"},
      {2, "DJMIXER", "TIPL:DJ-MIX"},
      {2, "MIXER", "TIPL:MIX"},
      {2, "PodcastCategoy", "TCAT"},
      {2, "PodCastURL", "WFED"},
      {2, "URL", QString()},
      {2, "PodcastCategory", QString()},
      {4, "AlbumImg", "COVER ART (FRONT)"},
      {4, "Date", "YEAR"},
      {4, "TIPL", QString()},
      {8, "Title", QString::fromUtf16(u"\u00A9nam")},
      {8, "Catalog", "cat#"},
      {8, "ISRC", "----:com.apple.iTunes:ISRC"},
      {8, "DJMIXER", "----:com.apple.iTunes:DJMIXER"},
      {16, "Composer", "COMPOSER"},
      {16, "Date", "DATE"},
      {16, "AlbumImg", "METADATA_BLOCK_PICTURE"},
      {32, "Title", "INAM"},
      {32, "Date", "YEAR"},
      {32, "Catalog", "CATALOGNUMBER"},
      {32, "DJMIXER", "DJ-MIX"},
      {32, "ENGINEER", "IWRI"},
      {32, "TIPL", "TIPL"},
      {32, "URL", QString()},
  };
  for (const auto &c : cases) {
    const QString got = mapOf(c.kind)->value(QString::fromLatin1(c.key));
    EXPECT_EQ(got, c.native) << c.kind << " " << c.key;
    // QString treats a null string and an empty one as equal, so this line tells "no entry" apart
    // from an empty native id.
    EXPECT_EQ(got.isNull(), c.native.isNull()) << c.kind << " " << c.key;
  }
  const QString mp4Title = mapOf(8)->value("Title");
  // Four UTF-16 units with U+00A9 first shows the sign is kept as a single unit, not a multi-byte
  // encoding of it.
  ASSERT_EQ(mp4Title.size(), 4);
  EXPECT_EQ(mp4Title.at(0).unicode(), 0x00A9);
  // containsNativeId searches the native ids, the values, not the keys.
  EXPECT_TRUE(mapOf(16)->containsNativeId("COMPOSER"));
  EXPECT_FALSE(mapOf(16)->containsNativeId("PERFORMER"));  // a performer is no field here
}

TEST(TagMap, ID3V2LookUp) {
  const QMKTagMap &map = QMKTagMap::sharedMap();
  EXPECT_EQ(map.getID3V2TagIDWithName("Catalog"), "TXXX:CATALOGNUMBER");
  EXPECT_EQ(map.getID3V2TagIDWithName("TIPL"), "TIPL");
  EXPECT_EQ(map.getID3V2TagIDWithName("Title"), "TIT2");
  EXPECT_TRUE(map.getID3V2TagIDWithName("URL").isNull());
  // Lookups are case-sensitive, and an unknown or null name gives a null string.
  EXPECT_TRUE(map.getID3V2TagIDWithName("title").isNull());
  EXPECT_TRUE(map.getID3V2TagIDWithName(QString()).isNull());
}

TEST(TagMap, SharedFromManyThreads) {
  // Each of the eight threads stores the address it got. Every one must match the address this
  // thread gets afterwards.
  std::atomic<const QMKTagMap *> seen[8] = {};
  std::vector<QThread *> threads;
  for (auto &slot : seen)
    threads.push_back(QThread::create([&slot] { slot = &QMKTagMap::sharedMap(); }));
  for (QThread *t : threads) t->start();
  for (QThread *t : threads) {
    t->wait();
    // Each thread is deleted only after wait() returns, so none is destroyed while it still runs.
    delete t;
  }
  for (auto &slot : seen) EXPECT_EQ(slot.load(), &QMKTagMap::sharedMap());
}

}  // namespace
