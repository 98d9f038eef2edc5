#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "EditorTestHost.h"
#include "editing/VXArtworkThumbnails.h"
#include "editing/VXCoverThumbnailView.h"
#include "editing/VXEditorViewController.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

// The cover beside the editor's fields: made only while on screen, cleared by a file
// without pictures.
TEST(EditorCover, ShowsTheFirstPictureOnceVisible) {
  QTemporaryDir dir;
  EditorTestHost host;
  VXEditorViewController pane;
  pane.setMainCtl(&host);
  auto withCover = QMKAudioFileMgr::createAudioFileWithPath(
      qmktest::copyFixture(QStringLiteral("mp3/id3v24.mp3"), dir), true);
  auto bare = QMKAudioFileMgr::createAudioFileWithPath(
      qmktest::copyFixture(QStringLiteral("mp3/notag.mp3"), dir), true);
  host.list = {withCover, bare};

  pane.flushWithAudioItem(withCover);  // not on screen yet: nothing is made
  VXArtworkThumbnails::waitForIdle();
  qmktest::drainEvents();
  EXPECT_FALSE(pane.coverView()->hasCover());

  pane.show();
  ASSERT_TRUE(qmktest::waitUntil([&] { return pane.coverView()->hasCover(); }));
  EXPECT_EQ(pane.coverView()->pixmap().size(), QSize(16, 16));

  pane.flushWithAudioItem(bare);
  EXPECT_FALSE(pane.coverView()->hasCover());
  pane.flushWithAudioItem(withCover);
  pane.flushWithAudioItem(nullptr);  // the picture on its way is for a file gone
  VXArtworkThumbnails::waitForIdle();
  qmktest::drainEvents();
  EXPECT_FALSE(pane.coverView()->hasCover());
}
