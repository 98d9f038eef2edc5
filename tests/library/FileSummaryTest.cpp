/*
 * Tests the file-summary pane and the summary window that the main window opens. For the pane it
 * covers the tag-kind string built from a file's tag bits and ID3v2 version, the labels filled
 * from the file and from the disk, and the scaled picture. For the window it covers how the
 * summary follows the library selection. read() copies a fixture into a named file and reads it
 * back, while labels() gathers every text label so a test can check them all at once.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

#include "LibraryTestSupport.h"
#include "compnents/Shared/GlobalFun.h"
#include "editing/VXArtworkThumbnails.h"
#include "library/VXSummaryViewController.h"
#include "library/VXSummaryWndCtl.h"
#include "platform/Localizer.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

class FileSummaryTest : public LibraryTest {
 protected:
  // EXPECT rather than ASSERT, so the caller still gets the pointer back, even a null one.
  QMKAudioFilePtr read(const QString &name, const QString &fixture) {
    QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(makeFile(name, fixture), true);
    EXPECT_TRUE(file);
    return file;
  }
  QList<QLabel *> labels(const VXSummaryViewController &pane) {
    return {pane.lblSummary(),     pane.lblTagVer(),        pane.lblKind(),
            pane.lblSize(),        pane.lblBitrate(),       pane.lblSamplerate(),
            pane.lblDateCreated(), pane.lblDateModifield(), pane.lblChannels(),
            pane.lblFilePath()};
  }
};

// Each tag bit adds one name, joined by commas without spaces: 1 ID3V1, 2 ID3V2 followed by
// ".major.revision", 4 APE, 8 MP4, 16 XIPH. Bit 32 and zero give an empty string.
TEST_F(FileSummaryTest, TagKindsInOrderWithoutSpaces) {
  struct Case {
    qint64 bits;
    int major, revision;
    const char *expected;
  };
  const Case cases[] = {
      {0, 0, 0, ""},    {1 | 2, 3, 0, "ID3V1,ID3V2.3.0"}, {2 | 4, 4, 0, "ID3V2.4.0,APE"},
      {8, 0, 0, "MP4"}, {16 | 2, 4, 1, "ID3V2.4.1,XIPH"}, {32, 0, 0, ""},
  };
  for (const Case &c : cases) {
    QMKAudioFile file;
    file.setTagType(c.bits);
    file.setId3v2MajorVersion(c.major);
    file.setId3v2RevisionVersion(c.revision);
    EXPECT_EQ(VXSummaryViewController::getTagTypeAndVersion(file), QLatin1String(c.expected));
  }
  // A real file carrying ID3v1, ID3v2.4 and APE tags gives all three names, in the same order.
  EXPECT_EQ(VXSummaryViewController::getTagTypeAndVersion(
                *read(QStringLiteral("all.mp3"), QStringLiteral("mp3/all-tags.mp3"))),
            QStringLiteral("ID3V1,ID3V2.4.0,APE"));
}

TEST_F(FileSummaryTest, LabelsOfAFileOnDiskAndTheirEdgeCases) {
  VXSummaryViewController pane;
  QMKAudioFilePtr file = read(QStringLiteral("all.mp3"), QStringLiteral("mp3/all-tags.mp3"));
  pane.flushWithAudioItem(file);
  // The summary has three lines: the title with the formatted duration in parentheses, then the
  // album, then the artist. Each is taken from whichever tag of the fixture holds it.
  EXPECT_EQ(pane.lblSummary()->text(),
            QStringLiteral("V2 Title (%1)\nAPE Album\nV2 Artist")
                .arg(GlobalFun::getTimeStringBySecond(file->duration())));
  EXPECT_EQ(pane.lblBitrate()->text(), QStringLiteral("9 Kbps"));
  EXPECT_EQ(pane.lblSamplerate()->text(), QStringLiteral("8000 Hz"));
  EXPECT_EQ(pane.lblChannels()->text(), Localizer::tr(QStringLiteral("sum_mono")));
  EXPECT_EQ(pane.lblKind()->text(), file->fileKind().isNull() ? QString() : file->fileKind());
  EXPECT_EQ(pane.lblFilePath()->text(), file->filePath());
  EXPECT_EQ(
      pane.lblDateModifield()->text(),
      QFileInfo(file->filePath()).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")));

  // The size is read from disk at every showing: 5,242,880 bytes are 5.24 (decimal) MB.
  QFile f(file->filePath());
  ASSERT_TRUE(f.resize(5242880));
  // One channel showed the mono label; after setting six, the next refresh shows the stereo label.
  file->setChannels(6);
  // refreshViewCtl rereads size and dates from disk, so the resize just made shows without a new
  // file object.
  pane.refreshViewCtl();
  EXPECT_EQ(pane.lblSize()->text(), QStringLiteral("5.24 MB"));
  EXPECT_EQ(pane.lblChannels()->text(), Localizer::tr(QStringLiteral("sum_stereo")));

  // A file gone from disk: no size, no dates.
  ASSERT_TRUE(QFile::remove(file->filePath()));
  pane.refreshViewCtl();
  // With the file removed, the size reads as zero and both date labels are empty.
  EXPECT_EQ(pane.lblSize()->text(), QStringLiteral("0.00 MB"));
  EXPECT_EQ(pane.lblDateCreated()->text(), QString());
  EXPECT_EQ(pane.lblDateModifield()->text(), QString());

  // No file: every label empty.
  pane.flushWithAudioItem(nullptr);
  // All ten labels from labels() must be empty.
  for (QLabel *label : labels(pane)) EXPECT_EQ(label->text(), QString());
}

TEST_F(FileSummaryTest, APictureIsShownScaledAndClearedByAFileWithout) {
  VXSummaryViewController pane;
  pane.flushWithAudioItem(read(QStringLiteral("pic.mp3"), QStringLiteral("mp3/id3v24.mp3")));
  // The picture is loaded in the background, so the test waits for it to appear.
  ASSERT_TRUE(qmktest::waitUntil([&] { return !pane.imgView()->pixmap().isNull(); }));
  // front.jpg is 16x16: fitted, never enlarged.
  EXPECT_EQ(pane.imgView()->pixmap().size(), QSize(16, 16));

  pane.flushWithAudioItem(read(QStringLiteral("bare.mp3"), QStringLiteral("mp3/notag.mp3")));
  // The picture is cleared as soon as a file without one is shown. Waiting for the thumbnail
  // worker and draining events then checks that a late result for the previous file does not bring
  // it back.
  EXPECT_TRUE(pane.imgView()->pixmap().isNull());
  VXArtworkThumbnails::waitForIdle();
  qmktest::drainEvents();
  EXPECT_TRUE(pane.imgView()->pixmap().isNull());
}

// "Info", the table menu and the selection reach the window; a save refreshes it.
TEST_F(FileSummaryTest, TheWindowFollowsTheSelectionWhileVisible) {
  // The summary controller is created even when nothing is selected, but its window stays hidden.
  wnd_->showFileInfo();  // nothing selected: nothing shown
  ASSERT_TRUE(wnd_->summaryViewCtl());
  EXPECT_FALSE(wnd_->summaryViewCtl()->window()->isVisible());

  fillLibrary({{{"Title", "One"}, {"name", "one.mp3"}}, {{"Title", "Two"}, {"name", "two.mp3"}}});
  lib_->selectRows({0});
  qmktest::drainEvents();
  lib_->bottomSegmentDown(5);  // Info
  auto *window = qobject_cast<VXSummaryWndCtl *>(wnd_->summaryViewCtl()->window());
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->isVisible());
  VXSummaryViewController *pane = window->summaryViewCtl();
  EXPECT_TRUE(pane->lblSummary()->text().startsWith(QStringLiteral("One (")));

  lib_->selectRows({1});
  qmktest::drainEvents();
  EXPECT_TRUE(pane->lblSummary()->text().startsWith(QStringLiteral("Two (")));

  // After a save of the file shown, the facts are read again.
  const QMKAudioFilePtr two = lib_->aryItems()[1];
  QFile f(two->filePath());
  ASSERT_TRUE(f.resize(2000000));
  wnd_->refreshSummaryIfShowing(lib_->aryItems()[0]);  // another file: no refresh
  EXPECT_NE(pane->lblSize()->text(), QStringLiteral("2.00 MB"));
  wnd_->refreshSummaryIfShowing(two);
  EXPECT_EQ(pane->lblSize()->text(), QStringLiteral("2.00 MB"));

  // Hidden, it no longer follows; the table menu's item brings it back with the selection.
  window->hide();
  // While hidden, the window ignores the selection; the table menu item, found by its translated
  // title, shows the window again with the current file.
  lib_->selectRows({0});
  qmktest::drainEvents();
  EXPECT_TRUE(pane->lblSummary()->text().startsWith(QStringLiteral("Two (")));
  QAction *info = nullptr;
  for (QAction *a : lib_->tablePopMenu()->actions())
    if (a->text() == Localizer::tr(QStringLiteral("File Information"))) info = a;
  ASSERT_TRUE(info);
  info->trigger();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(pane->lblSummary()->text().startsWith(QStringLiteral("One (")));
}
