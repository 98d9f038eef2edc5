#include <gtest/gtest.h>
#include <taglib/xiphcomment.h>

#include "FormatTestSupport.h"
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
  EXPECT_EQ(f.composer(), QStringLiteral("Composer"));  // PERFORMER is a performer here
  EXPECT_EQ(f.date(), QStringLiteral("2018"));
  EXPECT_EQ(f.track(), QStringLiteral("3/9"));
  EXPECT_EQ(f.catalog(), QStringLiteral("CAT-1"));
  EXPECT_EQ(f.dj_mixer(), QStringLiteral("DJ"));
  EXPECT_EQ(f.genre(), QStringLiteral("kept"));
  EXPECT_EQ(f.dicCustomTags(),
            (QMKCustomTags{{QStringLiteral("EARLIER"), QStringLiteral("stays")},
                           {QStringLiteral("MY FIELD"), QStringLiteral("a b")},
                           {QStringLiteral("PERFORMER"), QStringLiteral("Performer")}}));
  f.dumpXiphComments(nullptr);  // nothing to read: no change
  EXPECT_EQ(f.title(), QStringLiteral("Title ä"));
}

TEST(XiphComment, WritesEveryMappedFieldAndTheCustomTags) {
  TagLib::Ogg::XiphComment c;
  c.addField("ARTIST", t("Old One"));
  c.addField("ARTIST", t("Old Two"), false);
  c.addField("MOOD", t("Calm"));        // absent from the object: removed
  c.addField("ALBUM", t("Old Album"));  // empty in the object: removed
  c.addField("COMPOSER", t("Old"));
  c.addField("PERFORMER", t("Player"));  // not the composer's: untouched
  c.addField("GONE", t("x"));            // custom tag set to empty: removed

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
  EXPECT_EQ(values(c, "COMPOSER"), QStringList{QStringLiteral("Writer")});
  EXPECT_EQ(values(c, "PERFORMER"), QStringList{QStringLiteral("Player")});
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

// A field whose value is what the object shows keeps all its values exactly, however the
// comment spells them; only a changed field is rewritten.
TEST(XiphComment, UnchangedFieldsKeepEveryValue) {
  TagLib::Ogg::XiphComment c;
  c.addField("ARTIST", t("One"));
  c.addField("ARTIST", t("Two"), false);
  c.addField("GENRE", t(""));
  c.addField("MULTI", t("x"));
  c.addField("MULTI", t("y"), false);
  c.addField("TRACKNUMBER", t("3"));
  c.addField("ALBUM", t("Old"));
  const QMap<QString, QStringList> before = fmttest::xiphFields(&c);

  QMKXiphCommentFile f;
  f.dumpXiphComments(&c);
  f.saveXiphComments(&c);
  EXPECT_EQ(fmttest::xiphFields(&c), before);

  f.setAlbum(QStringLiteral("New"));
  f.saveXiphComments(&c);
  QMap<QString, QStringList> expected = before;
  expected[QStringLiteral("ALBUM")] = QStringList{QStringLiteral("New")};
  EXPECT_EQ(fmttest::xiphFields(&c), expected);
}

// Numbers are text in a comment: a text that is no number leaves the stored number alone,
// an emptied one removes it, and nothing turns into 0.
TEST(XiphComment, NumberFieldsTakeOnlyNumbers) {
  struct Case {
    const char *key, *name, *stored, *value, *expected;  // value null: key removed
  };
  const Case cases[] = {
      {"Track", "TRACKNUMBER", "3", "abc", "3"},
      {"Track", "TRACKNUMBER", "3", "4/12", "4/12"},
      {"Track", "TRACKNUMBER", "3", "", nullptr},
      {"Track", "TRACKNUMBER", "3", nullptr, nullptr},
      {"DiscNumber", "DISCNUMBER", "1", "1/x", "1"},
      {"BPM", "BPM", "120", "fast", "120"},
      {"BPM", "BPM", nullptr, " 98 ", " 98 "},
      {"Rating", "RATING", nullptr, "x", nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.key) + "=" + (k.value ? k.value : "(none)"));
    TagLib::Ogg::XiphComment c;
    if (k.stored) c.addField(k.name, t(k.stored));
    QMKXiphCommentFile f;
    f.dumpXiphComments(&c);
    f.dicReadInfo().setText(QString::fromLatin1(k.key),
                            k.value ? QString::fromLatin1(k.value) : QString());
    f.saveXiphComments(&c);
    EXPECT_EQ(values(c, k.name),
              k.expected ? QStringList{QString::fromLatin1(k.expected)} : QStringList{});
  }
}

// Files written by the older layout kept the composer in PERFORMER. It is read from there
// while no COMPOSER is present, and moves to COMPOSER when it is changed; a PERFORMER that
// is a performer stays.
TEST(XiphComment, ComposerMigratesFromPerformer) {
  struct Case {
    const char *name;
    const char *composer, *performer;            // in the file; null: no field
    const char *edit;                            // the new composer; null: not edited
    const char *shown;                           // composer as read
    const char *composerAfter, *performerAfter;  // the fields after the save
    const char *shownAfter;                      // composer as read again
  };
  const Case cases[] = {
      {"old layout, edited", nullptr, "Old", "New", "Old", "New", nullptr, "New"},
      {"old layout, cleared", nullptr, "Old", "", "Old", nullptr, nullptr, nullptr},
      {"old layout, not edited", nullptr, "Old", nullptr, "Old", nullptr, "Old", "Old"},
      {"both, edited", "Writer", "Player", "New", "Writer", "New", "Player", "New"},
      {"both alike, edited", "Same", "Same", "New", "Same", "New", "Same", "New"},
      // A comment holds no empty field, so the performer left alone reads as the composer.
      {"both, cleared", "Writer", "Player", "", "Writer", nullptr, "Player", "Player"},
      {"composer only, edited", "Writer", nullptr, "New", "Writer", "New", nullptr, "New"},
      {"none, set", nullptr, nullptr, "New", nullptr, "New", nullptr, "New"},
  };
  const auto list = [](const char *v) {
    return v ? QStringList{QString::fromLatin1(v)} : QStringList{};
  };
  const auto text = [](const char *v) { return v ? QString::fromLatin1(v) : QString(); };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    TagLib::Ogg::XiphComment c;
    if (k.composer) c.addField("COMPOSER", t(k.composer));
    if (k.performer) c.addField("PERFORMER", t(k.performer));
    c.addField("TITLE", t("Title"));
    QMKXiphCommentFile f;
    f.dumpXiphComments(&c);
    EXPECT_EQ(f.composer(), text(k.shown));
    EXPECT_EQ(f.dicCustomTags().contains(QStringLiteral("PERFORMER")), k.performer && k.composer);
    f.setTitle(QStringLiteral("Edited"));
    if (k.edit) f.setComposer(QString::fromLatin1(k.edit));
    f.saveXiphComments(&c);
    EXPECT_EQ(values(c, "COMPOSER"), list(k.composerAfter));
    EXPECT_EQ(values(c, "PERFORMER"), list(k.performerAfter));

    QMKXiphCommentFile back;
    back.dumpXiphComments(&c);
    EXPECT_EQ(back.composer(), text(k.shownAfter));
  }
}

}  // namespace
