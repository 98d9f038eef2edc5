/*
 * Drives playback from the library table of a shown main window through the shared player
 * singleton. A double-click starts the selected file and the mini player shows "pause". The row
 * menu's Play on the same file pauses it, and clearing the selection stops playback, leaving no
 * playing item.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

#include "library/MainWndController.h"
#include "library/VXLibraryViewController.h"
#include "playback/MCAudioPlayer.h"
#include "playback/VXMiniPlayerViewController.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

TEST(WindowPlayer, DoubleClickAndTheRowMenuPlayTheSelectedFile) {
  // Set before the window and player are used, so the player is built with this sink description
  // rather than a real audio device.
  qputenv("QMK_AUDIO_SINK", "fakesink sync=true");
  QTemporaryDir dir;
  const QString path = qmktest::copyFixture(QStringLiteral("wav/notag.wav"), dir);
  MainWndController wnd;
  wnd.show();
  VXLibraryViewController *lib = wnd.libViewCtl();
  lib->setAryItems({QMKAudioFileMgr::createAudioFileWithPath(path, true)});
  lib->selectRows({0});
  // Lets the queued selection handling run before the double-click reads the selection.
  qmktest::drainEvents();
  // A process-wide instance, so its state carries over to any later test in the same binary.
  MCAudioPlayer &player = MCAudioPlayer::shareAudioPlayer();

  lib->tableViewDoubleClicked();
  EXPECT_EQ(player.playingMusic(), lib->aryItems().first());
  EXPECT_TRUE(player.isPlaying());
  EXPECT_EQ(wnd.miniPlayer()->buttonImageName(), QStringLiteral("pause"));

  QAction *play = nullptr;
  // The action is found by its visible text; if several match, the last one wins.
  for (QAction *a : lib->tablePopMenu()->actions())
    if (a->text() == QStringLiteral("Play")) play = a;
  ASSERT_TRUE(play);
  play->trigger();  // the same file again: pause
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.playingMusic(), lib->aryItems().first());

  // An empty list clears the selection; the events it queues must be drained before the player is
  // checked.
  lib->selectRows({});  // no selection: playback stops
  qmktest::drainEvents();
  EXPECT_FALSE(player.playingMusic());
}
