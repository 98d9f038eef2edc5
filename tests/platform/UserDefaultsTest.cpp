/*
 * Tests the standard defaults store, an INI file under the config home read through QSettings. A
 * read returns the stored value if there is one, else the registered default, else the asked
 * type's empty value. Typed readers coerce loosely written text. Values persist through
 * synchronize and a fresh instance, and a failed write keeps pending values in memory for a retry.
 * Concurrent first use yields one shared instance.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <vector>

#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

namespace {

QString iniPath() {
  return qmktest::configHome() + "/QuillMark/QuillMark.ini";
}

TEST(UserDefaults, LivesInTheConfigHomeAndFallsBackToRegisteredThenEmpty) {
  UserDefaults &d = UserDefaults::standard();
  EXPECT_EQ(d.filePath(), iniPath());
  d.registerDefaults({{"bFlag", true},
                      {"Count", 7},
                      {"Ratio", 0.5},
                      {"Name", "Quill"},
                      {"Items", QStringList{"a", "b"}},
                      {"Map", QVariantMap{{"k", 1}}}});
  EXPECT_TRUE(d.boolForKey("bFlag"));
  EXPECT_EQ(d.integerForKey("Count"), 7);
  EXPECT_DOUBLE_EQ(d.doubleForKey("Ratio"), 0.5);
  EXPECT_EQ(d.stringForKey("Name"), "Quill");
  EXPECT_EQ(d.stringListForKey("Items"), (QStringList{"a", "b"}));
  EXPECT_EQ(d.dictionaryForKey("Map").value("k").toInt(), 1);
  // Registering only sets defaults; nothing is stored until a setter runs.
  EXPECT_FALSE(d.hasStoredValue("Count"));

  // A stored value wins over the registered one; removing it shows the default again.
  d.setInteger(3, "Count");
  d.setBool(false, "bFlag");
  EXPECT_EQ(d.integerForKey("Count"), 3);
  EXPECT_FALSE(d.boolForKey("bFlag"));
  d.removeObjectForKey("Count");
  EXPECT_EQ(d.integerForKey("Count"), 7);
  // Setting an invalid QVariant acts as removal, so the registered true shows again.
  d.setObject(QVariant(), "bFlag");
  EXPECT_TRUE(d.boolForKey("bFlag"));

  EXPECT_FALSE(d.boolForKey("Unknown"));
  EXPECT_EQ(d.integerForKey("Unknown"), 0);
  EXPECT_EQ(d.doubleForKey("Unknown"), 0);
  EXPECT_TRUE(d.stringForKey("Unknown").isEmpty());
  EXPECT_TRUE(d.stringListForKey("Unknown").isEmpty());
  EXPECT_TRUE(d.dictionaryForKey("Unknown").isEmpty());
  EXPECT_TRUE(d.dataForKey("Unknown").isEmpty());
  EXPECT_FALSE(d.objectForKey("Unknown").isValid());
  // A value of the wrong kind reads as the type's empty value.
  EXPECT_TRUE(d.dictionaryForKey("Name").isEmpty());
  EXPECT_TRUE(d.stringListForKey("Map").isEmpty());
}

// What other code or an older version may have stored, read back from the file.
TEST(UserDefaults, ReadsLooselyTypedValuesFromTheFile) {
  // The file is written by hand, so every value is plain text with no type marker for the readers
  // to rely on.
  QDir().mkpath(qmktest::configHome() + "/QuillMark");
  QFile file(iniPath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      "[General]\n"
      "b1=1\nb2=true\nb3=YES\nb4=0\nb5=false\nb6=\n"
      "i1=42\ni2=\" 17 \"\ni3=3.9\ni4=abc\n"
      "d1=2.25\n"
      "one=a\nlist=a, b, c\n");
  file.close();
  UserDefaults &d = UserDefaults::standard();
  for (const char *key : {"b1", "b2", "b3"}) EXPECT_TRUE(d.boolForKey(key)) << key;
  for (const char *key : {"b4", "b5", "b6"}) EXPECT_FALSE(d.boolForKey(key)) << key;
  EXPECT_EQ(d.integerForKey("i1"), 42);
  // Numbers are coerced. The quoted " 17 " is trimmed to 17, 3.9 truncates to 3, text with no
  // number gives 0, and the text true reads as 1.
  EXPECT_EQ(d.integerForKey("i2"), 17);
  EXPECT_EQ(d.integerForKey("i3"), 3);
  EXPECT_EQ(d.integerForKey("i4"), 0);
  EXPECT_EQ(d.integerForKey("b2"), 1);
  EXPECT_DOUBLE_EQ(d.doubleForKey("d1"), 2.25);
  EXPECT_EQ(d.stringForKey("i1"), "42");
  EXPECT_EQ(d.stringListForKey("one"), QStringList{"a"});
  // A comma list in the file becomes a three-item list without the spaces after the commas, while
  // a single value becomes a one-item list.
  EXPECT_EQ(d.stringListForKey("list"), (QStringList{"a", "b", "c"}));
}

TEST(UserDefaults, ValuesSurviveReopeningTheFile) {
  const QByteArray bytes("\x00\x01\xff", 3);
  {
    UserDefaults &d = UserDefaults::standard();
    d.setBool(true, "bShowSaveAllTip");
    d.setInteger(-5, "Offset");
    d.setDouble(1.25, "Scale");
    d.setString("x/y \"q\"", "VX_LAST_RENAME_TOKEN");
    d.setObject(QStringList{"only"}, "One");
    d.setObject(QStringList(), "Empty");
    d.setObject(QVariantMap{{"a", QStringList{"1", "2"}}}, "CustomColumnsDefKey");
    d.setObject(bytes, "Bookmark");
    // The key here is a path. Its slashes, the leading one included, must survive, which the last
    // check tests against the key without it.
    d.setString("path key", "/home/user/Music");
    // synchronize has to succeed here so the file holds these values before it is copied.
    ASSERT_TRUE(d.synchronize());
  }
  UserDefaults::resetStandard();
  // The file moved to another config home, so it is parsed from disk as the next run of the
  // program would, not served from QSettings' in-process cache.
  QTemporaryDir otherHome;
  ASSERT_TRUE(QDir().mkpath(otherHome.filePath("QuillMark")));
  ASSERT_TRUE(QFile::copy(iniPath(), otherHome.filePath("QuillMark/QuillMark.ini")));
  qputenv("XDG_CONFIG_HOME", otherHome.path().toUtf8());
  UserDefaults &d = UserDefaults::standard();
  EXPECT_EQ(d.filePath(), otherHome.filePath("QuillMark/QuillMark.ini"));
  // A registered default does not replace a stored empty list: the stored value wins even when it
  // is empty.
  d.registerDefaults({{"Empty", QStringList{"default"}}});
  EXPECT_TRUE(d.boolForKey("bShowSaveAllTip"));
  EXPECT_EQ(d.integerForKey("Offset"), -5);
  EXPECT_DOUBLE_EQ(d.doubleForKey("Scale"), 1.25);
  EXPECT_EQ(d.stringForKey("VX_LAST_RENAME_TOKEN"), "x/y \"q\"");
  EXPECT_EQ(d.stringListForKey("One"), QStringList{"only"});
  EXPECT_TRUE(d.hasStoredValue("Empty"));
  EXPECT_TRUE(d.stringListForKey("Empty").isEmpty());
  EXPECT_EQ(d.dictionaryForKey("CustomColumnsDefKey").value("a").toStringList(),
            (QStringList{"1", "2"}));
  EXPECT_EQ(d.dataForKey("Bookmark"), bytes);
  EXPECT_EQ(d.stringForKey("/home/user/Music"), "path key");
  EXPECT_FALSE(d.hasStoredValue("home/user/Music"));
}

TEST(UserDefaults, SynchronizeReportsAFolderItCannotWrite) {
  // A file where the folder should be: fails even for root, unlike permission bits.
  QFile blocker(qmktest::configHome() + "/QuillMark");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  UserDefaults &d = UserDefaults::standard();
  d.setInteger(1, "Count");
  EXPECT_FALSE(d.synchronize());
  EXPECT_EQ(d.integerForKey("Count"), 1);  // still there for this run

  // Once the folder can be made, the pending value is written.
  ASSERT_TRUE(QFile::remove(blocker.fileName()));
  EXPECT_TRUE(d.synchronize());
  // A separate QSettings on the file shows the value reached disk, not just this instance.
  EXPECT_EQ(QSettings(iniPath(), QSettings::IniFormat).value("Count").toInt(), 1);
}

TEST(UserDefaults, ConcurrentFirstUseAndWritesShareOneStore) {
  // After the reset, eight threads race into standard(). Each keeps the pointer it got so the test
  // can check they all share one instance.
  UserDefaults::resetStandard();
  std::atomic<UserDefaults *> seen[8];
  std::vector<QThread *> threads;
  for (int t = 0; t < 8; ++t) {
    threads.push_back(QThread::create([t, &seen] {
      UserDefaults &d = UserDefaults::standard();
      seen[t] = &d;
      // Each thread writes only its own key, so its last write, 49, must remain. The read of k0
      // mixes reads with other threads' writes.
      for (int i = 0; i < 50; ++i) d.setInteger(i, QStringLiteral("k%1").arg(t));
      (void)d.integerForKey("k0");
    }));
    threads.back()->start();
  }
  for (QThread *t : threads) {
    t->wait();
    delete t;
  }
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(seen[t].load(), &UserDefaults::standard());
    EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("k%1").arg(t)), 49);
  }
  EXPECT_TRUE(UserDefaults::standard().synchronize());
}

}  // namespace
