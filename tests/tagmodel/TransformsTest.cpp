/*
 * Tests the text transforms of QMKAudioFile. One set applies to a single string through
 * getTagValue by type number, and another to every text value of a file, counting changes and
 * announcing the status change. Legacy conversion re-reads text that was decoded as Latin-1 with
 * another encoding. The last test covers the process-wide legacy encoding and the debug line it
 * logs when decoding fails.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "platform/NotificationCenter.h"
#include "platform/TextEncodings.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKLegacyEncoding.h"

namespace {

QString u(const char16_t *s) {
  return QString::fromUtf16(s);
}

// "中文标题" stored as GBK bytes and read back as Latin-1.
const QString kMisreadGbk = QString::fromLatin1("\xD6\xD0\xCE\xC4\xB1\xEA\xCC\xE2");
const QString kChinese = u(u"\u4E2D\u6587\u6807\u9898");

QString gbk() {
  // LegacyConversionOfOneText asserts this is not empty before relying on it.
  return TextEncodings::canonicalName("GBK");
}

// Counts the VXAudioItemStatusChangeNotification posts whose object is the given pointer. The
// observer is tied to an owner object that lives only for this call. Draining events before
// returning also counts notifications delivered through the event loop.
int statusAnnouncements(const std::function<void()> &action, const void *object) {
  QObject owner;
  int count = 0;
  NotificationCenter::defaultCenter().addObserver(
      &owner, VXAudioItemStatusChangeNotification,
      [&](const QString &, void *o, const QVariantMap &) { count += o == object; });
  action();
  qmktest::drainEvents();
  return count;
}

TEST(Transforms, OneText) {
  auto file = std::make_shared<QMKAudioFile>();
  const struct {
    int type;
    QString in;
    QString out;
  } cases[] = {
      {0, "  two  words  ", "two  words"},
      {0, u(u"\n\t x y\r\n\u2028\u00A0"), "x y"},
      {0, "   ", ""},
      {1, "hello WORLD", "Hello World"},
      {1, " mIxEd\tcase\nLINES ", " Mixed\tCase\nLines "},
      {1, u(u"\u00E9lan vITAL"), u(u"\u00C9lan Vital")},
      {1, u(u"\u00DFtra\u00DFe"), u(u"SStra\u00DFe")},  // full mapping of the first letter
      {1, "o'NEIL-SMITH", "O'neil-smith"},
      {2, "HELLO. WORLD", "Hello. world"},
      {2, " lead", " lead"},
      {2, "", ""},
      {3, u(u"\u00C0B \u0130"), u(u"\u00E0b i\u0307")},
      {4, u(u"stra\u00DFe \u00E9"), u(u"STRASSE \u00C9")},
      {5, "KeEp", "KeEp"},
      {-1, "KeEp", "KeEp"},
  };
  for (const auto &c : cases) {
    const QString got = file->getTagValue(c.in, c.type);
    EXPECT_EQ(got, c.out) << c.type << " [" << c.in.toStdString() << "]";
    // The result is never null, even for an empty or all-space input.
    EXPECT_FALSE(got.isNull()) << c.type << " [" << c.in.toStdString() << "]";
  }
  EXPECT_EQ(file->sentenceCapitalizedString("ONE TWO"), "One two");
  // Supplementary characters are one character, not two halves.
  EXPECT_EQ(file->getTagValue(u(u"\U00010428\U00010428"), 2), u(u"\U00010400\U00010428"));
}

TEST(Transforms, FileTransformCountsEveryChangedValue) {
  auto file = std::make_shared<QMKAudioFile>();
  file->setTitle("  two  words  ");
  file->setArtist("solo");
  file->dicCustomTags().insert("MINE", " custom ");
  file->dicURLCustomTags().insert("Home", "http://x ");
  file->albumImg();
  // Set to 99 to show the call overwrites the count rather than adding to it.
  long count = 99;
  int notes =
      statusAnnouncements([&] { EXPECT_TRUE(file->removeExtraSpaces(&count)); }, file.get());
  // The title, MINE and Home values changed, while "solo" had nothing to trim, which gives 3. The
  // three changes still bring only one announcement.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(notes, 1);
  EXPECT_EQ(file->title(), "two  words");
  EXPECT_EQ(file->dicCustomTags().value("MINE"), "custom");
  EXPECT_EQ(file->dicURLCustomTags().value("Home"), "http://x");
  EXPECT_EQ(file->status(), 1);
  EXPECT_NE(file->dicReadInfo().artworkList("AlbumImg"), nullptr);

  EXPECT_TRUE(file->upperCase(&count));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(file->dicURLCustomTags().value("Home"), "HTTP://X");
  EXPECT_TRUE(file->capitalizeEveryWords());
  EXPECT_EQ(file->title(), "Two  Words");
  EXPECT_TRUE(file->sentenceCase(&count));
  EXPECT_EQ(file->title(), "Two  words");
  // The lowered artist is back to "solo".
  EXPECT_TRUE(file->lowerCase(&count));
  EXPECT_EQ(file->artist(), "solo");
}

TEST(Transforms, NoChangeNoStatus) {
  auto file = std::make_shared<QMKAudioFile>();
  file->setTitle("LOUD");
  file->setComment("");
  file->dicCustomTags().insert("MINE", "ALSO");
  long count = 7;
  int notes = statusAnnouncements([&] { EXPECT_FALSE(file->upperCase(&count)); }, file.get());
  // Values that are already upper case, and the empty comment, count as no change, so the 7 is
  // reset to 0, nothing is announced and the status stays 0.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(notes, 0);
  EXPECT_EQ(file->status(), 0);
  // An unknown type 42 returns false, and a null count pointer is accepted.
  EXPECT_FALSE(file->modifyTagWithType(42, nullptr));
}

TEST(Transforms, LegacyConversionOfOneText) {
  ASSERT_FALSE(gbk().isEmpty());
  EXPECT_EQ(QMKAudioFile::convertString(kMisreadGbk, gbk()), kChinese);
  // Converted text holds characters outside Latin-1, so a second pass leaves it alone.
  EXPECT_EQ(QMKAudioFile::convertString(kChinese, gbk()), kChinese);
  // A lone e-acute byte is no GBK text.
  EXPECT_EQ(QMKAudioFile::convertString(u(u"Caf\u00E9"), gbk()), u(u"Caf\u00E9"));
  EXPECT_EQ(QMKAudioFile::convertString("plain", gbk()), "plain");
  // An unknown encoding name leaves the text as given.
  EXPECT_EQ(QMKAudioFile::convertString(kMisreadGbk, "no-such-encoding"), kMisreadGbk);
  // Both a null input and an empty one come back empty but not null.
  for (const QString &empty : {QString(), QString("")}) {
    const QString got = QMKAudioFile::convertString(empty, gbk());
    EXPECT_TRUE(got.isEmpty());
    EXPECT_FALSE(got.isNull());
  }
  // Decoding stops at a zero byte.
  EXPECT_EQ(QMKAudioFile::convertString(kMisreadGbk + QChar(0) + "tail", gbk()), kChinese);
}

TEST(Transforms, LegacyConversionOfAFile) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture("mp3/legacy-latin1.mp3", dir);
  const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->title(), kMisreadGbk) << "the reader keeps legacy text as read";
  // The empty comment is still present as text after conversion.
  file->setComment("");
  file->dicCustomTags().insert("MINE", kMisreadGbk);
  file->dicURLCustomTags().insert("Home", kMisreadGbk);
  const int pictures = file->albumImg().size();

  file->convertToEncoding(gbk());
  EXPECT_EQ(file->title(), kChinese);
  EXPECT_EQ(file->artist(), u(u"\u5F20\u4E09"));
  EXPECT_EQ(file->album(), u(u"Caf\u00E9"));
  EXPECT_TRUE(file->dicReadInfo().hasText("Comment"));
  EXPECT_EQ(file->albumImg().size(), pictures);
  // Custom and URL tags are not converted.
  EXPECT_EQ(file->dicCustomTags().value("MINE"), kMisreadGbk);
  EXPECT_EQ(file->dicURLCustomTags().value("Home"), kMisreadGbk);
  // Conversion does not mark the file modified and does not flag an encoding change.
  EXPECT_EQ(file->status(), 0);
  EXPECT_FALSE(file->encodingChanged());
  // A second conversion leaves the converted title as it is.
  file->convertToEncoding(gbk());
  EXPECT_EQ(file->title(), kChinese);
}

QStringList *g_log = nullptr;
void collect(QtMsgType, const QMessageLogContext &, const QString &msg) {
  if (g_log) g_log->append(msg);
}

TEST(Transforms, CurrentLegacyEncoding) {
  // The legacy encoding is UTF-8 unless it has been set.
  EXPECT_EQ(QMKLegacyEncoding::current(), TextEncodings::utf8());
  // UTF-8 bytes of e-acute, read as Latin-1.
  EXPECT_EQ(QMKAudioFile::convertStringToGEncoding(QString::fromLatin1("Caf\xC3\xA9")),
            u(u"Caf\u00E9"));

  // The failed decoding is a debug line: silent by default, there when asked for.
  QStringList log;
  g_log = &log;
  const QtMessageHandler old = qInstallMessageHandler(collect);
  QMKLegacyEncoding::setCurrent(gbk());
  const QString chinese = QMKAudioFile::convertStringToGEncoding(kMisreadGbk);
  const QString cafe = QMKAudioFile::convertStringToGEncoding(u(u"Caf\u00E9"));
  // A snapshot taken before the debug category is enabled shows that the failed decodings above
  // logged nothing.
  const QStringList silent = log;
  // Only the call made while this rule is active reaches the log.
  QLoggingCategory::setFilterRules(QStringLiteral("qm.tagmodel.debug=true"));
  QMKAudioFile::convertStringToGEncoding(u(u"Caf\u00E9"));
  QLoggingCategory::setFilterRules(QString());
  // An empty name brings back the UTF-8 default, which is checked below.
  QMKLegacyEncoding::setCurrent(QString());
  qInstallMessageHandler(old);
  g_log = nullptr;

  EXPECT_EQ(chinese, kChinese);
  EXPECT_EQ(cafe, u(u"Caf\u00E9"));
  EXPECT_TRUE(silent.isEmpty()) << silent.join(u'\n').toStdString();
  EXPECT_EQ(log, QStringList{u(u"encode error:can't getCString with gEncoding:Caf\u00E9")});
  EXPECT_EQ(QMKLegacyEncoding::current(), TextEncodings::utf8());
}

}  // namespace
