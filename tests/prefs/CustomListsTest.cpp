/*
 * Tests the shared custom-list manager and its editing pane against stored user defaults. It
 * covers the built-in genre, mood and media-kind lists when nothing is stored, and stored lists
 * replacing them. It also covers committed pane text being written, reloaded and announced. The
 * fixture reloads the shared manager before and after each test so one test's lists do not carry
 * into the next. ListChanges collects the list names carried by the items-changed notification, so
 * a test can check which lists were announced and in what order.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "prefs/VXCustomListViewCtl.h"
#include "prefs/VXItemsListCustomMgr.h"
#include "support/TestSupport.h"

namespace {

// Records the custom-list notifications delivered while it lives.
struct ListChanges : QObject {
  // Registers this object as an observer when it is built. Every items-changed notification posted
  // while it lives appends the list name from its user info, and each one must carry a null sender
  // object.
  ListChanges() {
    NotificationCenter::defaultCenter().addObserver(
        this, VXCustomListItemsChangedNotification,
        [this](const QString &, void *object, const QVariantMap &userInfo) {
          EXPECT_EQ(object, nullptr);
          names << userInfo.value(VXCustomListNotiUInfoKey).toString();
        });
  }
  // Names in delivery order with duplicates kept, so a list announced twice would appear twice.
  QStringList names;
};

}  // namespace

class CustomListsTest : public ::testing::Test {
 protected:
  void SetUp() override { mgr().reload(); }
  void TearDown() override { mgr().reload(); }
  static VXItemsListCustomMgr &mgr() { return VXItemsListCustomMgr::sharedMgr(); }
};

TEST_F(CustomListsTest, EmptyStoreGivesTheBuiltInLists) {
  const QStringList genres = mgr().aryGenres();
  // Thirty built-in genres, and the index checks pin down their order as well as their count.
  ASSERT_EQ(genres.size(), 30);
  EXPECT_EQ(genres.first(), QStringLiteral("Blues"));
  EXPECT_EQ(genres.at(14), QStringLiteral("R&B"));
  EXPECT_EQ(genres.last(), QStringLiteral("Jazz+Funk"));
  EXPECT_EQ(mgr().aryMood().size(), 12);
  EXPECT_EQ(mgr().aryMood().at(9), QStringLiteral("Sunday Brunch"));
  EXPECT_EQ(mgr().aryMediaKind(), (QStringList{"Movie", "Normal", "Audiobook", "Music Video",
                                               "Short Film", "TV Show", "Ringtone", "iTunes U"}));
  // Loading writes nothing.
  EXPECT_FALSE(UserDefaults::standard().hasStoredValue(VXItemsListCustomMgr::GenreKey));
}

TEST_F(CustomListsTest, StoredListsLoadAndEmptyOnesFallBack) {
  UserDefaults &defaults = UserDefaults::standard();
  defaults.setObject(QStringList{"Polka", "Drone"}, VXItemsListCustomMgr::GenreKey);
  // An empty stored mood list is the case that must fall back to the built-in moods after reload.
  defaults.setObject(QStringList(), VXItemsListCustomMgr::MoodKey);
  defaults.setObject(QStringList{"Only"}, VXItemsListCustomMgr::MediaKindKey);
  defaults.synchronize();
  // Dropping the in-memory defaults makes the reload below read what synchronize wrote rather than
  // a cached value.
  UserDefaults::resetStandard();  // read back from the file
  mgr().reload();
  EXPECT_EQ(mgr().aryGenres(), (QStringList{"Polka", "Drone"}));
  EXPECT_EQ(mgr().aryMood(), VXItemsListCustomMgr::defaultMoods());
  EXPECT_EQ(mgr().aryMediaKind(), QStringList{"Only"});

  // An emptied list is not written: the store keeps the previous value.
  mgr().setAryGenres({});
  // Archiving with an emptied genre list skips that key, so the earlier stored pair survives the
  // reload.
  mgr().archiveToLocal();
  mgr().reload();
  EXPECT_EQ(mgr().aryGenres(), (QStringList{"Polka", "Drone"}));
}

TEST_F(CustomListsTest, CommittingTextReplacesTheListAndAnnounces) {
  ListChanges changes;
  // A fresh pane opens on the first list type, the genres, with one entry per line.
  VXCustomListViewCtl pane;
  EXPECT_EQ(pane.textView()->toPlainText(), VXItemsListCustomMgr::defaultGenres().join('\n'));

  // Unchanged text: stored, not announced.
  EXPECT_TRUE(pane.commitEditing());
  // Even a commit of unchanged text leaves both the genre and mood keys stored.
  EXPECT_TRUE(UserDefaults::standard().hasStoredValue(VXItemsListCustomMgr::GenreKey));
  EXPECT_TRUE(UserDefaults::standard().hasStoredValue(VXItemsListCustomMgr::MoodKey));

  // Lines are kept as typed: a final line break adds an empty entry.
  pane.textView()->setPlainText(QStringLiteral("Rock\nPop\n"));
  EXPECT_TRUE(pane.commitEditing());
  // Lines are split without dropping empty parts: "Rock\nPop\n" gives three entries, the last one
  // empty.
  EXPECT_EQ(mgr().aryGenres(), (QStringList{"Rock", "Pop", ""}));

  // Index 2 selects media kinds, and switching refills the text view from the manager's list for
  // that type.
  pane.pbtnListType()->setCurrentIndex(2);
  EXPECT_EQ(pane.textView()->toPlainText(), VXItemsListCustomMgr::defaultMediaKinds().join('\n'));
  pane.textView()->clear();
  EXPECT_TRUE(pane.commitEditing());
  // Cleared text commits as one empty entry rather than an empty list, so the fallback to the
  // built-ins does not apply.
  EXPECT_EQ(mgr().aryMediaKind(), QStringList{""});

  // Text typed for one list and not committed is dropped on switching.
  pane.pbtnListType()->setCurrentIndex(1);
  pane.textView()->setPlainText(QStringLiteral("Typed"));
  pane.pbtnListType()->setCurrentIndex(0);
  // Back on genres, the view shows the committed entries rebuilt, including the trailing empty
  // one, while the typed mood text was thrown away.
  EXPECT_EQ(pane.textView()->toPlainText(), QStringLiteral("Rock\nPop\n"));
  pane.pbtnListType()->setCurrentIndex(1);
  EXPECT_EQ(mgr().aryMood(), VXItemsListCustomMgr::defaultMoods());

  // Pending events are processed first so that any queued notification is recorded before the
  // check.
  qmktest::drainEvents();
  // Only the genre and media-kind commits changed content, so only those two names are announced.
  // The unchanged first commit and the dropped mood text add none.
  EXPECT_EQ(changes.names, (QStringList{"genre", "mediakind"}));

  // What was committed is what the next start reads.
  UserDefaults::resetStandard();
  mgr().reload();
  EXPECT_EQ(mgr().aryGenres(), (QStringList{"Rock", "Pop", ""}));
  EXPECT_EQ(mgr().aryMediaKind(), QStringList{""});
}
