/*
 * Checks how QMKMp3TagSettings, the shared settings instance, turns what UserDefaults holds into
 * the values the tag code reads. The tests write keys into the store, call reloaded() so the
 * instance re-reads it, and then check the getters: fallbacks for an empty or out-of-range value,
 * registered defaults lying under stored ones, setters and run-only overrides that leave the store
 * untouched, and updateSettings, which writes the store. TearDown clears both the stored values
 * and the registered defaults of the six keys, so no test sees another's values.
 */
#include <gtest/gtest.h>

#include <QSettings>

#include "platform/UserDefaults.h"
#include "tagmodel/QMKMp3TagSettings.h"

namespace {

// Every test starts with an empty store (fresh XDG_CONFIG_HOME); the shared instance is
// re-read from it.
QMKMp3TagSettings &reloaded() {
  // This is one instance for the whole process, so a value loaded by one test would carry into the
  // next unless it is reloaded.
  QMKMp3TagSettings &s = QMKMp3TagSettings::sharedSettings();
  // Each check that follows a change to the store goes through this call, so the getters reflect
  // what the store now holds.
  s.reload();
  return s;
}

// Leaves the shared instance as an empty store gives it, for the tests that run next.
class TagSettings : public testing::Test {
 protected:
  void TearDown() override {
    UserDefaults &store = UserDefaults::standard();
    for (const QString &key : {QMKSettingsKey::StripAPE, QMKSettingsKey::StripID3V1,
                               QMKSettingsKey::StripID3V1InFlac, QMKSettingsKey::PreferedFlacFmt,
                               QMKSettingsKey::TrackNumFmt, QMKSettingsKey::ID3Version}) {
      // Removing the stored value alone would leave any default a test registered beneath it in
      // effect.
      store.removeObjectForKey(key);
      // Registering a null default undoes what RegisteredDefaultsApplyBeneathStoredValues
      // registered for these keys.
      store.registerDefaults({{key, QVariant()}});
    }
    // The next test then starts from the fallbacks of an empty store.
    reloaded();
  }
};

TEST_F(TagSettings, EmptyStoreFallbacks) {
  const QMKMp3TagSettings &s = reloaded();
  EXPECT_FALSE(s.stripAPETag());
  EXPECT_TRUE(s.stripID3V1Tag());
  EXPECT_FALSE(s.stripID3V1InFlacFile());
  EXPECT_EQ(s.preferedFlacTagFmt(), 0);
  EXPECT_EQ(s.trackNumFmt(), "0x");
  // The stored track format "0x" turns into the printf pattern "%02d".
  EXPECT_EQ(s.getTrackNumFmt(), "%02d");
  EXPECT_EQ(s.ID3VersionNum(), 4);
}

TEST_F(TagSettings, StoredValuesAndTheirFallbacks) {
  const struct {
    QVariant stored;
    qint64 version;
  } versions[] = {{0, 4}, {-1, 4}, {3, 3}, {5, 5}, {"3", 3}, {"junk", 4}};
  for (const auto &c : versions) {
    UserDefaults::standard().setObject(c.stored, QMKSettingsKey::ID3Version);
    EXPECT_EQ(reloaded().ID3VersionNum(), c.version) << c.stored.toString().toStdString();
  }
  const struct {
    QString stored;
    QString fmt;
    QString printf;
  } formats[] = {{"00x", "00x", "%03d"}, {"x", "x", "%d"},   {"0x", "0x", "%02d"},
                 {"", "0x", "%02d"},     {"9x", "9x", "%d"}, {"00X", "00X", "%d"}};
  for (const auto &c : formats) {
    UserDefaults::standard().setString(c.stored, QMKSettingsKey::TrackNumFmt);
    EXPECT_EQ(reloaded().trackNumFmt(), c.fmt) << c.stored.toStdString();
    EXPECT_EQ(reloaded().getTrackNumFmt(), c.printf) << c.stored.toStdString();
  }
  UserDefaults::standard().setBool(false, QMKSettingsKey::StripID3V1);
  // An integer 1 stored for a boolean key is read as true.
  UserDefaults::standard().setInteger(1, QMKSettingsKey::StripAPE);
  UserDefaults::standard().setBool(true, QMKSettingsKey::StripID3V1InFlac);
  UserDefaults::standard().setInteger(1, QMKSettingsKey::PreferedFlacFmt);
  const QMKMp3TagSettings &s = reloaded();
  EXPECT_FALSE(s.stripID3V1Tag());
  EXPECT_TRUE(s.stripAPETag());
  EXPECT_TRUE(s.stripID3V1InFlacFile());
  EXPECT_EQ(s.preferedFlacTagFmt(), 1);
}

TEST_F(TagSettings, RegisteredDefaultsApplyBeneathStoredValues) {
  // A registered integer 0 is read as false for StripID3V1.
  UserDefaults::standard().registerDefaults({{QMKSettingsKey::StripID3V1, 0},
                                             {QMKSettingsKey::ID3Version, 3},
                                             {QMKSettingsKey::StripID3V1InFlac, true}});
  EXPECT_FALSE(reloaded().stripID3V1Tag());
  EXPECT_EQ(reloaded().ID3VersionNum(), 3);
  EXPECT_TRUE(reloaded().stripID3V1InFlacFile());
  // A stored value wins over the registered 3.
  UserDefaults::standard().setInteger(4, QMKSettingsKey::ID3Version);
  EXPECT_EQ(reloaded().ID3VersionNum(), 4);
}

TEST_F(TagSettings, UpdateWritesTheStoreAndSettersDoNot) {
  QMKMp3TagSettings &s = reloaded();
  // Setters change only the shared instance, so the store still has no value for the key.
  s.setID3VersionNum(3);
  s.setTrackNumFmt("x");
  EXPECT_FALSE(UserDefaults::standard().hasStoredValue(QMKSettingsKey::ID3Version));

  // Arguments map, in order, to stripAPETag true, stripID3V1Tag false, track format "00x", ID3
  // version 3, stripID3V1InFlacFile true and preferedFlacTagFmt 1, as the checks below read them
  // back.
  s.updateSettings(true, false, "00x", 3, true, 1);
  const QString ini = UserDefaults::standard().filePath();
  // With the standard store dropped, the QSettings read below sees only what reached the INI file,
  // and reloaded() then reads through a fresh store.
  UserDefaults::resetStandard();
  QSettings onDisk(ini, QSettings::IniFormat);
  EXPECT_EQ(onDisk.value(QMKSettingsKey::TrackNumFmt).toString(), "00x");
  EXPECT_EQ(onDisk.value(QMKSettingsKey::ID3Version).toInt(), 3);
  const QMKMp3TagSettings &again = reloaded();
  EXPECT_TRUE(again.stripAPETag());
  EXPECT_FALSE(again.stripID3V1Tag());
  EXPECT_EQ(again.trackNumFmt(), "00x");
  EXPECT_EQ(again.ID3VersionNum(), 3);
  EXPECT_TRUE(again.stripID3V1InFlacFile());
  EXPECT_EQ(again.preferedFlacTagFmt(), 1);
}

TEST_F(TagSettings, OverridesForOneRunLeaveTheStoreAlone) {
  UserDefaults::standard().setInteger(3, QMKSettingsKey::ID3Version);
  QMKMp3TagSettings &s = reloaded();
  // Overrides are strings. A "0" version gives the same fallback as a stored 0.
  s.applyOverrides({{QMKSettingsKey::StripID3V1, "0"},
                    {QMKSettingsKey::ID3Version, "0"},
                    {QMKSettingsKey::TrackNumFmt, "x"}});
  EXPECT_FALSE(s.stripID3V1Tag());
  EXPECT_EQ(s.ID3VersionNum(), 4);  // the same fallback as a stored 0
  EXPECT_EQ(s.getTrackNumFmt(), "%d");
  EXPECT_FALSE(s.stripAPETag());  // not overridden: unchanged
  // The stored 3 survives the override of the version.
  EXPECT_EQ(UserDefaults::standard().integerForKey(QMKSettingsKey::ID3Version), 3);
  EXPECT_FALSE(UserDefaults::standard().hasStoredValue(QMKSettingsKey::StripID3V1));
  // A later call adds to the earlier overrides rather than replacing them: the "x" track format
  // still holds.
  s.applyOverrides({{QMKSettingsKey::StripAPE, "true"}});
  EXPECT_TRUE(s.stripAPETag());
  EXPECT_EQ(s.getTrackNumFmt(), "%d");
}

}  // namespace
