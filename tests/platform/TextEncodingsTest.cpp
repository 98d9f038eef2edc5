/*
 * Checks the encoding catalogue built from ICU converters and the lookup that maps names, aliases
 * or display names to one canonical name. Also checks strict decoding, which returns nullopt
 * rather than guessing, and Latin-1 encoding. Input bytes come from icuEncode, which calls ICU
 * directly. Decoding stops at the first zero byte, and empty input gives an empty string rather
 * than a failure.
 */
#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <QSet>

#include "platform/TextEncodings.h"

namespace {

// Bytes of text in an encoding, made by ICU directly so the test does not trust the code
// under test for its input.
QByteArray icuEncode(const QString &text, const char *encoding) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter *conv = ucnv_open(encoding, &status);
  EXPECT_TRUE(U_SUCCESS(status)) << encoding;
  // The expectation above already reports an unknown encoding. Returning early avoids using a
  // converter that was never opened.
  if (U_FAILURE(status)) return {};
  // Four bytes per UTF-16 unit plus a few spare leaves room for multibyte output and ICU's
  // terminating zero. Truncating to the returned length drops the unused tail.
  QByteArray out(4 * text.size() + 4, '\0');
  const int32_t len =
      ucnv_fromUChars(conv, out.data(), int32_t(out.size()),
                      reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
  ucnv_close(conv);
  EXPECT_TRUE(U_SUCCESS(status));
  out.truncate(len);
  return out;
}

TEST(TextEncodings, ListsEveryConverterWithUniqueDisplayNames) {
  const auto &list = TextEncodings::available();
  EXPECT_EQ(list.size(), ucnv_countAvailable());
  QSet<QString> names, shown;
  for (const TextEncoding &e : list) {
    names << e.name;
    EXPECT_FALSE(e.displayName.isEmpty()) << e.name.toStdString();
    shown << e.displayName;
  }
  // As many distinct display names as entries means no two converters share one.
  EXPECT_EQ(shown.size(), list.size());
  EXPECT_TRUE(names.contains(TextEncodings::utf8()));
  const QString gbk = TextEncodings::canonicalName("GBK");
  EXPECT_TRUE(names.contains(gbk)) << gbk.toStdString();
  EXPECT_EQ(&TextEncodings::available(), &list);  // built once
}

TEST(TextEncodings, CanonicalNameAcceptsNamesAliasesAndDisplayNames) {
  const QString gbk = TextEncodings::canonicalName("GBK");
  ASSERT_FALSE(gbk.isEmpty());
  EXPECT_EQ(TextEncodings::canonicalName("cp936"), gbk);
  EXPECT_EQ(TextEncodings::canonicalName(gbk), gbk);
  EXPECT_EQ(TextEncodings::canonicalName(TextEncodings::displayName(gbk)), gbk);
  EXPECT_EQ(TextEncodings::canonicalName("utf8"), "UTF-8");
  for (const char *alias : {"Shift_JIS", "windows-1251", "cp1251", "Big5", "EUC-KR", "latin1"})
    EXPECT_FALSE(TextEncodings::canonicalName(alias).isEmpty()) << alias;
  EXPECT_EQ(TextEncodings::canonicalName("windows-1251"), TextEncodings::canonicalName("cp1251"));
  // Empty, blank and unknown names all map to an empty string, the failure value of this lookup.
  for (const char *unknown : {"", "  ", "no-such-encoding"})
    EXPECT_TRUE(TextEncodings::canonicalName(unknown).isEmpty()) << unknown;
}

TEST(TextEncodings, DecodesLegacyBytesAndRefusesWhatIsNotTextInTheEncoding) {
  const QString chinese =
      QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87\xe6\xad\x8c\xe6\x9b\xb2 Song");
  const QByteArray gbkBytes = icuEncode(chinese, "GBK");
  ASSERT_EQ(gbkBytes.size(), 13);
  EXPECT_EQ(TextEncodings::decode(gbkBytes, "GBK"), chinese);
  // decode accepts a display name wherever an encoding name is expected.
  EXPECT_EQ(TextEncodings::decode(gbkBytes, TextEncodings::displayName("GBK")), chinese);

  const QString russian = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");
  // Bytes made under one alias decode under the other, as both resolve to the same canonical name.
  EXPECT_EQ(TextEncodings::decode(icuEncode(russian, "windows-1251"), "cp1251"), russian);

  // The GBK bytes are not valid UTF-8, and a lead byte without its trail is not GBK.
  EXPECT_EQ(TextEncodings::decode(gbkBytes, "UTF-8"), std::nullopt);
  EXPECT_EQ(TextEncodings::decode(QByteArray("ab\xd6"), "GBK"), std::nullopt);
  EXPECT_EQ(TextEncodings::decode(QByteArray("\xff\xfe"), "Shift_JIS"), std::nullopt);
  EXPECT_EQ(TextEncodings::decode("abc", "no-such-encoding"), std::nullopt);

  // Text ends at the first zero byte; whatever follows, valid or not, is ignored.
  EXPECT_EQ(TextEncodings::decode(QByteArray("abc\0\xff\xff", 6), "UTF-8"), "abc");
  // A leading zero yields an empty string, not nullopt, and so does empty input.
  EXPECT_EQ(TextEncodings::decode(QByteArray("\0abc", 4), "UTF-8"), "");
  EXPECT_EQ(TextEncodings::decode(QByteArray(), "UTF-8"), "");
}

TEST(TextEncodings, Latin1EncodeRefusesCharactersOutsideLatin1) {
  EXPECT_EQ(TextEncodings::encodeLatin1(QString::fromUtf8("Caf\xc3\xa9")), QByteArray("Caf\xe9"));
  EXPECT_EQ(TextEncodings::encodeLatin1(QString(QChar(0x4E2D))), std::nullopt);
  // One character outside Latin-1 at the end makes the whole result nullopt, not the "ab" before
  // it.
  EXPECT_EQ(TextEncodings::encodeLatin1(QString::fromUtf8("ab\xf0\x9f\x8e\xb5")), std::nullopt);
  EXPECT_EQ(TextEncodings::encodeLatin1(QString()), QByteArray());
}

}  // namespace
