/*
 * Tests for the find-and-replace engine at three levels. The first level replaces text in plain
 * strings under different option mixes. The second applies a find and replace to a whole audio
 * file, either over every text field or over chosen groups only, and reads the map of changed keys
 * it returns. The third checks that the group table agrees with the tag maps. Each case builds
 * options through `opts`, constructs a `VXFindReplace` from them and inspects either the returned
 * text or the file's fields and status.
 */
#include <gtest/gtest.h>

#include "editing/engine/VXFindReplace.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKTagMap.h"

namespace {

// Only the four fields passed in are set. `whereType` and `specifyTagsValue` keep their defaults,
// and the first file test shows those defaults reach every text field.
VXFindReplace::Options opts(const QString &find, const QString &replace, bool regex = false,
                            bool caseInsensitive = false) {
  VXFindReplace::Options o;
  o.find = find;
  o.replace = replace;
  o.regex = regex;
  o.caseInsensitive = caseInsensitive;
  return o;
}

}  // namespace

TEST(FindReplace, ReplacesEachMatch) {
  struct Case {
    VXFindReplace::Options options;
    QString value;
    QString expected;
  };
  // In the uncommented cases, a plain find is case-sensitive unless asked otherwise, and "." also
  // matches the line break, so "a\nb" becomes three dashes.
  const QList<Case> cases = {
      {opts("love", "hate"), "Love, love me do", "Love, hate me do"},
      {opts("love", "hate", false, true), "Love, love me do", "hate, hate me do"},
      {opts("[0-9]+", "#", true), "12 of 12, track 3", "# of #, track #"},
      // Each match, not the first match's text everywhere: the capitals inside words stay.
      {opts("^a", "#", true, true), "Away from Alabama\nand back\nAll",
       "#way from Alabama\n#nd back\n#ll"},
      // The replacement is literal text.
      {opts("(b)", "$1\\", true), "abc", "a$1\\c"},
      {opts(".", "-", true), "a\nb", "---"},
      // A match of no characters replaces nothing.
      {opts("x*", "#", true), "abc", "abc"},
      // An invalid expression matches nothing.
      {opts("([", "#", true), "([", "(["},
      {opts("zzz", "#"), "abc", "abc"},
  };
  for (const Case &c : cases) {
    // A new engine is built for each case. `replaced` is called on a const object.
    const VXFindReplace fr(c.options);
    // The find text is streamed so that a failing case names its pattern.
    EXPECT_EQ(fr.replaced(c.value), c.expected) << c.options.find.toStdString();
  }
  QString problem;
  // Passing a string pointer to `isValid` collects the error text of an expression that does not
  // compile.
  EXPECT_FALSE(VXFindReplace(opts("([", "#", true)).isValid(&problem));
  EXPECT_FALSE(problem.isEmpty());
  // An empty find string is invalid even when it is not a regular expression.
  EXPECT_FALSE(VXFindReplace(opts("", "#")).isValid());
  // Returns the text of the first match: "12 of 12" gives "12", and an empty pattern gives an
  // empty string.
  EXPECT_EQ(VXFindReplace::firstMatchStringWithSrc("12 of 12", "[0-9]+", false), "12");
  EXPECT_EQ(VXFindReplace::firstMatchStringWithSrc("abc", "", false), "");
}

TEST(FindReplace, FileValuesWithinTheScope) {
  // A fresh file is built for every run so that replacements from the previous run don't carry
  // over. It holds text in four places (title, artist, sort title, a custom tag and a URL custom
  // tag) plus one JPEG picture.
  const auto makeFile = [] {
    auto file = std::make_shared<QMKAudioFile>();
    file->setTitle(QStringLiteral("Song 1"));
    file->setArtist(QStringLiteral("Band 1"));
    file->setSortTitle(QStringLiteral("Song 1"));
    file->albumImg().append(Artwork::fromData(qmktest::noisyJpeg(8, 1, 80)));
    file->dicCustomTags().insert(QStringLiteral("MOOD1"), QStringLiteral("calm 1"));
    file->dicURLCustomTags().insert(QStringLiteral("Home"), QStringLiteral("http://x/1"));
    return file;
  };
  // Everything that is text, pictures never.
  auto file = makeFile();
  // The picture bytes are kept so the test can prove the replacement left them alone.
  const QByteArray picture = file->albumImg().first().data();
  // The changed keys name custom tags with a "custom:" prefix and link tags with a "url:" prefix.
  auto changed = VXFindReplace(opts("1", "2")).applyFindReplaceToFile(*file);
  EXPECT_EQ(changed.keys(),
            QStringList({"Artist", "SortTitle", "Title", "custom:MOOD1", "url:Home"}));
  EXPECT_EQ(file->dicURLCustomTags().value("Home"), "http://x/2");
  EXPECT_EQ(file->albumImg().size(), 1);
  EXPECT_EQ(file->albumImg().first().data(), picture);
  EXPECT_EQ(file->status(), QMKAudioFile::Modified);

  // Chosen groups only.
  VXFindReplace::Options o = opts("1", "2");
  o.whereType = VXFindReplace::SpecifiedTags;
  // Bit 0 selects Title and bit 12 selects SortTitle, so Artist keeps "Band 1".
  o.specifyTagsValue = 1u << 0 | 1u << 12;  // Title and the advanced pane's fields
  file = makeFile();
  changed = VXFindReplace(o).applyFindReplaceToFile(*file);
  EXPECT_EQ(changed.keys(), QStringList({"SortTitle", "Title"}));
  EXPECT_EQ(file->artist(), "Band 1");
  // The custom-tags bit covers both the custom tags and the URL custom tags.
  o.specifyTagsValue = 1u << VXFindReplace::kCustomTagsBit;
  file = makeFile();
  changed = VXFindReplace(o).applyFindReplaceToFile(*file);
  EXPECT_EQ(changed.keys(), QStringList({"custom:MOOD1", "url:Home"}));
  EXPECT_EQ(file->status(), QMKAudioFile::Modified);

  // A file without an occurrence keeps its status.
  file = makeFile();
  // When nothing matches, the returned map is empty and the status stays AsOnDisk.
  EXPECT_TRUE(VXFindReplace(opts("absent", "x")).applyFindReplaceToFile(*file).isEmpty());
  EXPECT_EQ(file->status(), QMKAudioFile::AsOnDisk);
}

TEST(FindReplace, GroupTable) {
  // Each key is a field some format stores.
  const auto isFieldKey = [](const QString &key) {
    if (key == QMKField::URL) return true;  // the link frame without a description
    // A key counts as a field if any of the four formats' tag maps holds it.
    for (qint64 kind : {QMKTagMap::ID3v2, QMKTagMap::APE, QMKTagMap::MP4, QMKTagMap::Xiph}) {
      const QMKTagMapDic *map = QMKTagMap::sharedMap().getTagMapDicWithTagType(kind);
      if (map && map->contains(key)) return true;
    }
    return false;
  };
  QSet<QString> seen;
  for (const VXFindReplace::Group &g : VXFindReplace::groups()) {
    // Each group title is its name plus one trailing character, and looking up that name gives
    // back the group's bit.
    EXPECT_EQ(VXFindReplace::bitOfGroupName(g.title.chopped(1)), g.bit);
    for (const QString &key : g.fieldKeys) {
      EXPECT_TRUE(isFieldKey(key)) << key.toStdString();
      EXPECT_NE(key, QMKField::AlbumImg);
      // The `seen` set holds every key met so far, so a key listed under two groups fails here.
      EXPECT_FALSE(seen.contains(key)) << key.toStdString() << " is in two groups";
      seen.insert(key);
    }
  }
  // Titles are joined in bit order, each keeping its comma: bits 0 and 3 give "Title,Album,".
  EXPECT_EQ(VXFindReplace::getTitleWithTagsValue(1u << 0 | 1u << 3), "Title,Album,");
  // An unknown group name gives -1.
  EXPECT_EQ(VXFindReplace::bitOfGroupName("Nope"), -1);
}
