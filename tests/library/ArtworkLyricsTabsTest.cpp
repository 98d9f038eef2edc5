/*
 * Checks the artwork and lyrics tabs of the library window: they follow the table selection, and
 * their edits reach the files through Save All. Both panes are reached by casting the editing
 * area's slot widgets, so a null result means the slot holds another type.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTextEdit>

#include "LibraryTestSupport.h"
#include "editing/VXArtworkViewController.h"
#include "editing/VXLyricsViewController.h"
#include "library/VXConfirmExportWndCtl.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

class ArtworkLyricsTabsTest : public LibraryTest {
 protected:
  VXArtworkViewController *artwork() const {
    return qobject_cast<VXArtworkViewController *>(
        wnd_->editingArea()->pane(VXEditingTabs::Slot::Artwork));
  }
  VXLyricsViewController *lyrics() const {
    return qobject_cast<VXLyricsViewController *>(
        wnd_->editingArea()->pane(VXEditingTabs::Slot::Lyrics));
  }
};

// The tabs follow the selection, and Save All writes a picture removed on one file and
// lyrics applied to every file.
TEST_F(ArtworkLyricsTabsTest, EditsInBothTabsReachTheDiskThroughSaveAll) {
  ASSERT_TRUE(artwork());
  ASSERT_TRUE(lyrics());
  const QString a = makeFile(QStringLiteral("a.mp3"), QStringLiteral("mp3/id3v24.mp3"));
  const QString b = makeFile(QStringLiteral("b.flac"), QStringLiteral("flac/pictures.flac"));
  importAndWait({a, b}, -1);
  lib_->selectRows({1});
  qmktest::drainEvents();
  // Row 1 is the FLAC with three pictures and row 0 the MP3 with two, so the count shows which
  // file the tab holds.
  EXPECT_EQ(artwork()->aryPhotos().size(), 3);
  lib_->selectRows({0});
  qmktest::drainEvents();
  ASSERT_EQ(artwork()->aryPhotos().size(), 2);
  EXPECT_EQ(lyrics()->txtContent()->toPlainText(), QStringLiteral("First line\nSecond line"));

  artwork()->removeItemsAtIndexes({1});
  // With the tip off, the apply-all click raises no alert.
  UserDefaults::standard().setBool(false, VXBaseTabItemViewCtl::ShowSaveAllTipKey);
  lyrics()->chkApplyAll()->click();
  wnd_->saveAllAction()->trigger();
  // Save All runs in the background; the test waits up to 30 seconds for the confirm window to
  // stop saving.
  ASSERT_TRUE(qmktest::waitUntil([this] { return !wnd_->confirmWndCtl()->isSaving(); }, 30000));
  qmktest::drainEvents();

  auto rereadA = QMKAudioFileMgr::createAudioFileWithPath(a, true);
  auto rereadB = QMKAudioFileMgr::createAudioFileWithPath(b, true);
  // The removal leaves one of a's two pictures; b keeps its three pictures and gains a's lyrics.
  EXPECT_EQ(rereadA->albumImg().size(), 1);
  EXPECT_EQ(rereadB->albumImg().size(), 3);
  EXPECT_EQ(rereadB->lyric(), QStringLiteral("First line\nSecond line"));
}
