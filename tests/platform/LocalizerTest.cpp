/*
 * Checks the string-table lookup, the parser that builds such tables from text, and the
 * printf-like formatter that fills translated texts. An absent key comes back as itself. Any
 * specifier the formatter cannot fill is kept as written.
 */
#include <gtest/gtest.h>

#include "platform/Localizer.h"

namespace {

TEST(Localizer, LooksUpTheStringTableAndShowsAMissingKeyAsItself) {
  EXPECT_TRUE(Localizer::contains("FileSaveDone"));
  EXPECT_NE(Localizer::tr("ClearAllTagsTip"), "ClearAllTagsTip");
  EXPECT_FALSE(Localizer::tr("SavingPrgTip").isEmpty());
  EXPECT_EQ(Localizer::tr("No such key, shown as written"), "No such key, shown as written");
  // trFormat looks the key up first and then formats the result, here putting 3 into the %ld.
  EXPECT_EQ(Localizer::trFormat("%ld file(s) missing", 3), "3 file(s) missing");
}

TEST(Localizer, ParsesEscapesCommentsAndSkipsBrokenLines) {
  // Only four entries survive. The line comment hides "x", and the block comment runs across a
  // line break. The key without a closing quote is skipped. Two entries share one line with loose
  // spacing, and an unquoted key is accepted.
  const auto table = Localizer::parseTable(
      "// comment \"x\" = \"y\";\n"
      "/* block\n comment */ \"a\" = \"say \\\"hi\\\"\\nthere\";\n"
      "\"broken = \"no end;\n"
      "\"b\"=\"two\" ; \"c\" = \"\\u00e9\\\\\";\n"
      "bare_key = \"bare\";\n");
  EXPECT_EQ(table.value("a"), "say \"hi\"\nthere");
  EXPECT_EQ(table.value("b"), "two");
  EXPECT_EQ(table.value("c"), QString::fromUtf8("\xc3\xa9\\"));
  EXPECT_EQ(table.value("bare_key"), "bare");
  EXPECT_FALSE(table.contains("x"));
  EXPECT_EQ(table.size(), 4);
}

TEST(Localizer, FormatsEverySpecifierTheTextsUse) {
  struct Case {
    const char *fmt;
    QVariantList args;
    const char *expected;
  };
  // Zero padding counts the sign in the width, so -5 in %03d becomes -05. A value wider than its
  // width, such as 123 in %02d, is printed whole.
  const Case cases[] = {
      {"%@ - %@", {"Artist", QString::fromUtf8("\xe4\xb8\xad")}, "Artist - \xe4\xb8\xad"},
      {"%d of %ld, %lu left", {3, qlonglong(12), qulonglong(9)}, "3 of 12, 9 left"},
      {"%02d|%03d|%02d", {7, 7, 123}, "07|007|123"},
      {"%03d", {-5}, "-05"},
      {"%.2f MB", {3.14159}, "3.14 MB"},
      {"%.2f", {2.005e3}, "2005.00"},
      {"%d%% done", {50}, "50% done"},
      {"%d", {"12"}, "12"},                    // a number given as text
      {"%@", {42}, "42"},                      // a number shown as text
      {"%2$@ %1$@", {"a", "b"}, "b a"},        // positional
      {"%@ and %@", {"one"}, "one and %@"},    // a missing argument stays visible
      {"50% off, 100%", {}, "50% off, 100%"},  // plain percent signs stay
      {"%q", {}, "%q"},                        // not a known conversion
      {"%5d|%-5d|%x", {42, 42, 255}, "   42|42   |ff"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Localizer::format(c.fmt, c.args), QString::fromUtf8(c.expected)) << c.fmt;

  // Variadic arguments of the usual C++ types.
  EXPECT_EQ(Localizer::format("%@: %ld/%lu (%.2f)", QStringLiteral("x"), long(-2), size_t(4), 0.5f),
            "x: -2/4 (0.50)");
  EXPECT_EQ(Localizer::format("%@", "text"), "text");
}

}  // namespace
