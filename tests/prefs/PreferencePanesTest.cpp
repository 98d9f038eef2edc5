/*
 * Tests the preference panes end to end. Each pane's widgets are set as a user would set them, the
 * pane commits, and the result is checked through user defaults or the tag-model settings as a
 * restarted application would read them. settingsAfterRestart flushes, drops and re-registers the
 * defaults before reloading the shared tag settings, so a passing check shows the value reached
 * storage. The fixture registers default settings and empties the trusted-path store before and
 * after each test. The window test checks that leaving or closing a pane commits it.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "compnents/Shared/DefaultSettings.h"
#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"
#include "platform/UserDefaults.h"
#include "prefs/VXArtworkSettingViewCtl.h"
#include "prefs/VXCustomListViewCtl.h"
#include "prefs/VXItemsListCustomMgr.h"
#include "prefs/VXMP3SettingViewCtl.h"
#include "prefs/VXOnlineSettingViewCtl.h"
#include "prefs/VXPreferencesWndCtl.h"
#include "prefs/VXTrustedPathStore.h"
#include "prefs/VXTrustedPathViewCtl.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKMp3TagSettings.h"

namespace {

// The settings as the next start reads them: from the file, through the tag model.
QMKMp3TagSettings &settingsAfterRestart() {
  // Writing must come before the reset, because without synchronize the reset would drop the
  // committed values and the reload would see the old file.
  UserDefaults::standard().synchronize();
  UserDefaults::resetStandard();
  // Defaults are registered again after the reset so that keys never written read as their
  // registered values.
  DefaultSettings::registerUserDefaults();
  QMKMp3TagSettings &s = QMKMp3TagSettings::sharedSettings();
  s.reload();
  return s;
}

class PreferencePanesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DefaultSettings::registerUserDefaults();
    QMKMp3TagSettings::sharedSettings().reload();
    VXTrustedPathStore::sharedStore().setAryItems({});
  }
  void TearDown() override {
    VXTrustedPathStore::sharedStore().setAryItems({});
    QMKMp3TagSettings::sharedSettings().reload();
  }
};

}  // namespace

TEST_F(PreferencePanesTest, Mp3PaneWritesWhatTheTagModelReads) {
  // One row per pane state. flacFmt is a button id in the flac format group, and printf is the
  // format string the tag model derives from the track-number pattern.
  struct Case {
    bool stripAPE, stripV1;
    const char *fmt;
    int version;
    bool stripFlacV1;
    int flacFmt;
    const char *printf;
  };
  // Derived formats in these rows: "x" gives "%d", "0x" gives "%02d" and "00x" gives "%03d", so
  // each leading zero widens the zero-padded field by one.
  const Case cases[] = {
      {true, false, "x", 3, false, 1, "%d"},
      {false, true, "00x", 4, true, 0, "%03d"},
      {true, true, "0x", 3, true, 1, "%02d"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fmt);
    VXMP3SettingViewCtl pane;
    pane.chkStripAPE()->setChecked(c.stripAPE);
    pane.chkStripID3V1()->setChecked(c.stripV1);
    pane.pbtnTrackFmt()->setCurrentText(QLatin1String(c.fmt));
    // The version combo holds the version number as item data, so its index is looked up by data
    // rather than assumed.
    pane.pbtnID3Version()->setCurrentIndex(pane.pbtnID3Version()->findData(c.version));
    pane.chkStripFlacID3V1()->setChecked(c.stripFlacV1);
    pane.mtrixFlacFmt()->button(c.flacFmt)->setChecked(true);
    // Nothing is stored before the pane commits.
    EXPECT_FALSE(UserDefaults::standard().hasStoredValue(QMKSettingsKey::TrackNumFmt));
    // Up to the commit the key stayed unstored, so this single call is what writes every value
    // checked below.
    EXPECT_TRUE(pane.commitEditing());

    // Each value is read back through the tag model after the simulated restart, not from the
    // pane.
    const QMKMp3TagSettings &s = settingsAfterRestart();
    EXPECT_EQ(s.stripAPETag(), c.stripAPE);
    EXPECT_EQ(s.stripID3V1Tag(), c.stripV1);
    EXPECT_EQ(s.trackNumFmt(), QLatin1String(c.fmt));
    EXPECT_EQ(s.getTrackNumFmt(), QLatin1String(c.printf));
    EXPECT_EQ(s.ID3VersionNum(), c.version);
    EXPECT_EQ(s.stripID3V1InFlacFile(), c.stripFlacV1);
    EXPECT_EQ(s.preferedFlacTagFmt(), c.flacFmt);

    // A new pane shows what was stored.
    VXMP3SettingViewCtl again;
    // A second pane built after the commit loads its widgets from the stored values.
    EXPECT_EQ(again.pbtnTrackFmt()->currentText(), QLatin1String(c.fmt));
    EXPECT_EQ(again.pbtnID3Version()->currentData().toInt(), c.version);
    EXPECT_EQ(again.mtrixFlacFmt()->checkedId(), c.flacFmt);
    EXPECT_EQ(again.chkStripAPE()->isChecked(), c.stripAPE);
    // The track-format key is removed so the next row's nothing-stored-before-commit check starts
    // clean.
    UserDefaults::standard().removeObjectForKey(QMKSettingsKey::TrackNumFmt);
  }
}

TEST_F(PreferencePanesTest, Mp3PaneVersionReachesTheSavedFile) {
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture(QStringLiteral("mp3/id3v24.mp3"), dir);
  {
    // The pane lives only inside this block, and it commits version 3 before the file is opened.
    VXMP3SettingViewCtl pane;
    pane.pbtnID3Version()->setCurrentIndex(pane.pbtnID3Version()->findData(3));
    pane.commitEditing();
  }
  QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  ASSERT_TRUE(file);
  file->setTitle(QStringLiteral("Written as 2.3"));
  // The file is marked modified so that the save has a change to write.
  file->setStatus(QMKAudioFile::Modified);
  QMKError error;
  ASSERT_TRUE(file->saveNew(path, &error)) << error.message.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // An ID3v2 header starts with the three tag letters followed by the major version byte. The
  // fourth byte therefore shows the version the save used: 3, although the fixture holds a 2.4
  // tag.
  const QByteArray head = f.read(4);
  EXPECT_EQ(head.left(3), QByteArray("ID3"));
  EXPECT_EQ(int(head[3]), 3);
}

TEST_F(PreferencePanesTest, ArtworkPaneDefaultsAndCommit) {
  VXArtworkSettingViewCtl pane;
  // By default option 0 is selected and trimming is on. The lyric group stays hidden while
  // experimental features are off.
  EXPECT_EQ(pane.mtrixOption()->checkedId(), 0);
  EXPECT_TRUE(pane.chkTrimLRC()->isChecked());
  EXPECT_EQ(pane.paneLabel(), QStringLiteral("Artwork"));
  EXPECT_TRUE(pane.lyricGroup()->isHidden());

  pane.mtrixOption()->button(1)->setChecked(true);
  pane.chkTrimLRC()->setChecked(false);
  // Toggling widgets alone stores nothing, so the download option still reads 0 until the commit.
  EXPECT_EQ(UserDefaults::standard().integerForKey(VXArtworkSettingViewCtl::DownloadOptionKey), 0);
  pane.commitEditing();
  // After the in-memory defaults are reset, the values are still read back, which shows the commit
  // itself reached storage.
  UserDefaults::resetStandard();
  EXPECT_EQ(UserDefaults::standard().integerForKey(VXArtworkSettingViewCtl::DownloadOptionKey), 1);
  EXPECT_TRUE(UserDefaults::standard().hasStoredValue(VXArtworkSettingViewCtl::TrimLRCTimeKey));
  EXPECT_FALSE(UserDefaults::standard().boolForKey(VXArtworkSettingViewCtl::TrimLRCTimeKey));

  // The lyric settings and the longer title follow the experimental features.
  bool experimental = true;
  // The experimental flag is a replaceable predicate. The notification makes the pane ask it
  // again, which shows the lyric group and switches to the longer title.
  VXArtworkSettingViewCtl::experimentalFlag() = [&] { return experimental; };
  NotificationCenter::defaultCenter().post(
      QStringLiteral("VXExperimentalConfigDidChangeNotificatin"));
  EXPECT_FALSE(pane.lyricGroup()->isHidden());
  EXPECT_EQ(pane.paneLabel(), Localizer::tr("Artwork & lyric"));
  // The predicate is put back to false so that later panes see experimental features off.
  VXArtworkSettingViewCtl::experimentalFlag() = [] { return false; };
}

TEST_F(PreferencePanesTest, TrustedFoldersAddOnceRemoveOnCommit) {
  QTemporaryDir a, b;
  ScriptedPrompter prompter;
  ScopedPrompter scope(&prompter);
  VXTrustedPathViewCtl pane;
  // The shared instance points at the pane most recently built.
  EXPECT_EQ(VXTrustedPathViewCtl::sharedInstance(), &pane);

  // The scripted prompter answers the next open-folder request with both folders, so adding needs
  // no real dialog.
  prompter.answerOpenFiles({a.path(), b.path()});
  pane.addFolderDown();
  pane.addToBookmarkWithPath(a.path());  // a repeat is ignored
  // The repeated path is dropped silently, with no error shown to the user.
  EXPECT_TRUE(prompter.errors().isEmpty());
  ASSERT_EQ(pane.tableView()->count(), 2);
  EXPECT_EQ(pane.tableView()->item(0)->text(), a.path());
  auto stored = [] {
    return UserDefaults::standard().objectForKey(VXTrustedPathStore::BookmarksKey).toList();
  };
  // Adding writes the store at once, while removal waits for the commit.
  EXPECT_EQ(stored().size(), 2);

  pane.tableView()->item(0)->setSelected(true);
  pane.removeFolderDown();
  ASSERT_EQ(pane.tableView()->count(), 1);
  EXPECT_EQ(pane.tableView()->item(0)->text(), b.path());
  EXPECT_EQ(stored().size(), 2);  // only the commit changes the store
  pane.commitEditing();
  ASSERT_EQ(stored().size(), 1);
  // Each stored record is the path's UTF-8 bytes, held as a byte array.
  EXPECT_EQ(stored().first().toByteArray(), b.path().toUtf8());

  // The next start trusts what was stored, skipping records that are no byte string.
  UserDefaults::standard().setObject(QVariantList{stored().first(), 42},
                                     VXTrustedPathStore::BookmarksKey);
  // The stored list now has a valid record and the number 42. Clearing the shared store's items
  // means the new pane's rows must come from those records, and only the byte record yields a row.
  VXTrustedPathStore::sharedStore().setAryItems({});
  VXTrustedPathViewCtl reloaded;
  ASSERT_EQ(reloaded.tableView()->count(), 1);
  EXPECT_EQ(reloaded.tableView()->item(0)->text(), b.path());
}

TEST_F(PreferencePanesTest, WindowCommitsThePaneBeingLeft) {
  VXPreferencesWndCtl window;
  // The MP3 and list panes are kept in variables so their widgets can be driven after they are
  // added to the window.
  auto *mp3 = new VXMP3SettingViewCtl;
  auto *lists = new VXCustomListViewCtl;
  window.addPane(mp3);
  window.addPane(new VXArtworkSettingViewCtl);
  window.addPane(new VXTrustedPathViewCtl);
  window.addPane(lists);
  ASSERT_EQ(window.paneList()->count(), 4);
  // Panes appear in the order they were added, titled by their labels, and the first one starts
  // selected.
  EXPECT_EQ(window.paneList()->item(0)->text(), QStringLiteral("MP3 Tags"));
  EXPECT_EQ(window.selectedIndex(), 0);

  mp3->pbtnTrackFmt()->setCurrentText(QStringLiteral("00x"));
  // Moving to index 3 commits the MP3 pane being left, so the typed format is in user defaults at
  // once.
  window.enterPreferenceWithType(3);
  EXPECT_EQ(window.selectedIndex(), 3);
  EXPECT_EQ(UserDefaults::standard().stringForKey(QMKSettingsKey::TrackNumFmt),
            QStringLiteral("00x"));

  lists->textView()->setPlainText(QStringLiteral("Only"));
  window.enterPreferenceWithType(9);  // out of range: stays
  EXPECT_EQ(window.selectedIndex(), 3);
  window.reject();  // closing commits the pane shown
  EXPECT_EQ(VXItemsListCustomMgr::sharedMgr().aryGenres(), QStringList{"Only"});
  VXItemsListCustomMgr::sharedMgr().reload();
}

// This test has no fixture, so it registers the defaults itself to make the address fields show
// their registered values.
TEST(OnlineSettingPane, ShowsTheStoredAddressesAndWritesWhatIsTyped) {
  DefaultSettings::registerUserDefaults();
  UserDefaults &defaults = UserDefaults::standard();
  defaults.setString(QStringLiteral("qianqian"), QStringLiteral("LyricsSource"));
  VXOnlineSettingViewCtl pane;
  EXPECT_EQ(pane.field("MusicBrainzBaseURL")->text(), "https://musicbrainz.org");
  EXPECT_EQ(pane.field("LrclibBaseURL")->text(), "https://lrclib.net");
  EXPECT_TRUE(pane.field("LastFmAPIKey")->text().isEmpty());
  EXPECT_EQ(pane.lyricsSource()->currentData().toString(), "qianqian");

  // Spaces before and after the key are trimmed when it is committed.
  pane.field("LastFmAPIKey")->setText("  0123456789abcdef0123456789abcdef ");
  pane.field("LrclibBaseURL")->setText("http://127.0.0.1:8080");
  // The first source entry is selected, and its data is what the commit stores for the lyrics
  // source.
  pane.lyricsSource()->setCurrentIndex(0);
  ASSERT_TRUE(pane.commitEditing());
  EXPECT_EQ(defaults.stringForKey("LastFmAPIKey"), "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(defaults.stringForKey("LrclibBaseURL"), "http://127.0.0.1:8080");
  EXPECT_EQ(defaults.stringForKey("LyricsSource"), "lrclib");
  EXPECT_EQ(defaults.stringForKey("MusicBrainzBaseURL"), "https://musicbrainz.org");
}
