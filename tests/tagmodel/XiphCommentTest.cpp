#include <gtest/gtest.h>
#include <taglib/xiphcomment.h>

#include "tagmodel/QMKXiphCommentFile.h"

namespace {

TagLib::String t(const char *utf8) {
  return TagLib::String(utf8, TagLib::String::UTF8);
}

QStringList values(const TagLib::Ogg::XiphComment &c, const char *name) {
  QStringList out;
  const auto &fields = c.fieldListMap();
  const auto it = fields.find(name);
  if (it == fields.end()) return out;
  for (const auto &v : it->second) out.append(QString::fromStdString(v.to8Bit(true)));
  return out;
}

TEST(XiphComment, ReadsMappedFieldsJoinedAndOtherFieldsAsCustomTags) {
  TagLib::Ogg::XiphComment c;
  c.addField("TITLE", t("Title ä"));
  c.addField("ARTIST", t("One"));
  c.addField("ARTIST", t("Two"), false);
  c.addField("PERFORMER", t("Performer"));
  c.addField("COMPOSER", t("Composer"));
  c.addField("DATE", t("2018"));
  c.addField("TRACKNUMBER", t("3/9"));
  c.addField("LABELNO", t("CAT-1"));
  c.addField("DJMIXER", t("DJ"));
  c.addField("GENRE", t(""));  // empty: leaves the field alone
  c.addField("MY FIELD", t("a"));
  c.addField("MY FIELD", t("b"), false);
  c.addField("BLANK", t(""));

  QMKXiphCommentFile f;
  f.setGenre(QStringLiteral("kept"));
  f.dicCustomTags()[QStringLiteral("EARLIER")] = QStringLiteral("stays");
  f.dumpXiphComments(&c);

  EXPECT_EQ(f.title(), QStringLiteral("Title ä"));
  EXPECT_EQ(f.artist(), QStringLiteral("One Two"));
  EXPECT_EQ(f.composer(), QStringLiteral("Performer"));  // Composer lives in PERFORMER
  EXPECT_EQ(f.date(), QStringLiteral("2018"));
  EXPECT_EQ(f.track(), QStringLiteral("3/9"));
  EXPECT_EQ(f.catalog(), QStringLiteral("CAT-1"));
  EXPECT_EQ(f.dj_mixer(), QStringLiteral("DJ"));
  EXPECT_EQ(f.genre(), QStringLiteral("kept"));
  EXPECT_EQ(f.dicCustomTags(),
            (QMKCustomTags{{QStringLiteral("COMPOSER"), QStringLiteral("Composer")},
                           {QStringLiteral("EARLIER"), QStringLiteral("stays")},
                           {QStringLiteral("MY FIELD"), QStringLiteral("a b")}}));
  f.dumpXiphComments(nullptr);  // nothing to read: no change
  EXPECT_EQ(f.title(), QStringLiteral("Title ä"));
}

TEST(XiphComment, WritesEveryMappedFieldAndTheCustomTags) {
  TagLib::Ogg::XiphComment c;
  c.addField("ARTIST", t("Old One"));
  c.addField("ARTIST", t("Old Two"), false);
  c.addField("MOOD", t("Calm"));        // absent from the object: removed
  c.addField("ALBUM", t("Old Album"));  // empty in the object: removed
  c.addField("COMPOSER", t("Real"));    // not mapped: untouched
  c.addField("GONE", t("x"));           // custom tag set to empty: removed

  QMKXiphCommentFile f;
  f.setArtist(QStringLiteral("New Artist"));
  f.setAlbum(QStringLiteral(""));
  f.setComposer(QStringLiteral("Writer"));
  f.setTrack(QStringLiteral("4/10"));
  f.setPodcast(QStringLiteral("1"));
  f.setAlbumImg({});
  f.dicCustomTags()[QStringLiteral("MY FIELD")] = QStringLiteral("über");
  f.dicCustomTags()[QStringLiteral("GONE")] = QStringLiteral("");
  f.saveXiphComments(&c);

  EXPECT_EQ(values(c, "ARTIST"), QStringList{QStringLiteral("New Artist")});
  EXPECT_EQ(values(c, "PERFORMER"), QStringList{QStringLiteral("Writer")});
  EXPECT_EQ(values(c, "COMPOSER"), QStringList{QStringLiteral("Real")});
  EXPECT_EQ(values(c, "TRACKNUMBER"), QStringList{QStringLiteral("4/10")});
  EXPECT_EQ(values(c, "PODCAST"), QStringList{QStringLiteral("1")});
  EXPECT_EQ(values(c, "MY FIELD"), QStringList{QStringLiteral("über")});
  EXPECT_FALSE(c.contains("MOOD"));
  EXPECT_FALSE(c.contains("ALBUM"));
  EXPECT_FALSE(c.contains("GONE"));
  EXPECT_FALSE(c.contains("METADATA_BLOCK_PICTURE"));

  // Written and read back, the object's values survive.
  QMKXiphCommentFile back;
  back.dumpXiphComments(&c);
  EXPECT_EQ(back.artist(), QStringLiteral("New Artist"));
  EXPECT_EQ(back.composer(), QStringLiteral("Writer"));
  EXPECT_EQ(back.dicCustomTags().value(QStringLiteral("MY FIELD")), QStringLiteral("über"));
  f.saveXiphComments(nullptr);  // nothing to write into: no crash
}

}  // namespace
