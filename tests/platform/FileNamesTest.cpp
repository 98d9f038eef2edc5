#include "platform/FileNames.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

TEST(FileNames, EveryByteStringComesBackExactly) {
  const QList<QByteArray> names = {
      "plain.mp3",
      "caf\xc3\xa9 \xf0\x9f\x8e\xb5.flac",  // valid two- and four-byte sequences
      "caf\xe9.mp3",                        // Latin-1
      "\xff\xfe",
      "cut\xe2\x82",          // a sequence cut short at the end
      "\xc0\xaf",             // overlong "/"
      "\xed\xb2\x80",         // an encoded surrogate (U+DC80) is not UTF-8
      "\xf4\x90\x80\x80",     // above U+10FFFF
      "\xef\xbf\xbd.mp3",     // a real U+FFFD
      "\xf0\x9f\x8e\xb5\xff"  // a pair followed by a raw byte
  };
  for (const QByteArray &bytes : names) {
    const QString name = FileNames::decode(bytes);
    EXPECT_EQ(FileNames::encode(name), bytes) << bytes.toHex().constData();
    const bool valid = QFile::encodeName(QFile::decodeName(bytes)) == bytes;
    EXPECT_EQ(FileNames::hasRawBytes(name), !valid) << bytes.toHex().constData();
    if (valid) {
      EXPECT_EQ(name, QFile::decodeName(bytes)) << "the locale's decoding, unchanged";
    }
    EXPECT_FALSE(FileNames::hasRawBytes(FileNames::shown(name)));
  }
  EXPECT_EQ(FileNames::shown(FileNames::decode("a\xff"
                                               "b")),
            QString::fromUtf16(u"a\uFFFDb"));
}

}  // namespace
