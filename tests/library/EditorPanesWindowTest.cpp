/*
 * Drives the main window to check two features. The first is the status line's count of selected
 * files. The second is Save All, which writes the fields and custom tags ticked for applying to
 * all into every file on disk. The fixture's helpers fetch the Additional and Custom Tags panes by
 * slot and cast them to their known types. Save All is exercised as a user would use it: typing
 * into the pane, ticking boxes and triggering the action. Each file is then read back from disk.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include "LibraryTestSupport.h"
#include "editing/VXCustomTagsViewCtl.h"
#include "editing/VXTagFieldsPane.h"
#include "library/VXConfirmExportWndCtl.h"
#include "library/VXStatusTipsLabel.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"

using Slot = VXEditingTabs::Slot;

class EditorPanesWindowTest : public LibraryTest {
 protected:
  VXTagFieldsPane *additional() const {
    return static_cast<VXTagFieldsPane *>(wnd_->editingArea()->pane(Slot::Additional));
  }
  VXCustomTagsViewCtl *custom() const {
    return static_cast<VXCustomTagsViewCtl *>(wnd_->editingArea()->pane(Slot::CustomTags));
  }
};

// The resting text shown with nothing selected must begin every status line; one file or none adds
// nothing to it, while two or more append "N files selected".
TEST_F(EditorPanesWindowTest, StatusLineCountsTheSelectionWhenSeveralFilesAreSelected) {
  fillLibrary({{}, {}, {}});
  qmktest::drainEvents();
  const QString resting = wnd_->bottomTipsLbl()->stringValue();
  struct Case {
    QList<int> rows;
    QString suffix;
  };
  const QList<Case> cases = {
      {{0}, ""}, {{0, 2}, "2 files selected"}, {{0, 1, 2}, "3 files selected"}, {{}, ""}};
  for (const Case &c : cases) {
    lib_->selectRows(c.rows);
    qmktest::drainEvents();
    const QString text = wnd_->bottomTipsLbl()->stringValue();
    EXPECT_TRUE(text.startsWith(resting)) << qPrintable(text);
    if (c.suffix.isEmpty())
      EXPECT_EQ(text, resting);
    else
      EXPECT_TRUE(text.endsWith(c.suffix)) << qPrintable(text);
  }
}

TEST_F(EditorPanesWindowTest, SaveAllWritesTheTickedFieldsAndCustomTagsIntoEveryFile) {
  UserDefaults::standard().setBool(false, VXBaseTabItemViewCtl::ShowSaveAllTipKey);
  const QString a = makeFile(QStringLiteral("a.mp3"), QStringLiteral("mp3/id3v24.mp3"));
  const QString b = makeFile(QStringLiteral("b.flac"), QStringLiteral("flac/notag.flac"));
  importAndWait({a, b}, -1);
  lib_->selectRows({0});
  qmktest::drainEvents();
  wnd_->setSelectedTabItemIndex(wnd_->editingArea()->indexOfSlot(Slot::Additional));
  QLineEdit *conductor = additional()->lineEdit(QStringLiteral("Conductor"));
  conductor->setFocus();
  // Typing with key clicks after giving the field focus sends the text through the editor's own
  // input handling, not a direct setText.
  QTest::keyClicks(conductor, QStringLiteral("Solti"));
  additional()->applyAllChk(QStringLiteral("Conductor"))->click();
  additional()->applyAllChk(QStringLiteral("Rating"))->click();  // 4 stars (POPM 196)
  // The row is looked up by its key "0_My Custom", while the tag checked after saving is named "My
  // Custom".
  custom()->setRowChecked(int(custom()->aryKeys().indexOf(QStringLiteral("0_My Custom"))), true);
  ASSERT_TRUE(wnd_->isAnyApplyallSelected());

  wnd_->saveAllAction()->trigger();
  // The save engine may run for up to 30 seconds; events are drained afterwards so the window
  // settles before the files are read.
  ASSERT_TRUE(qmktest::waitUntil([this] { return !wnd_->confirmWndCtl()->isSaving(); }, 30000));
  qmktest::drainEvents();
  for (const QString &path : {a, b}) {
    SCOPED_TRACE(qPrintable(path));
    // A fresh read from disk, not the library's copy, shows what the save actually wrote, for both
    // the MP3 and the FLAC.
    auto file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->conductor(), "Solti");
    EXPECT_EQ(file->rating(), "196");
    EXPECT_EQ(file->dicCustomTags().value(QStringLiteral("My Custom")), "Custom value");
  }
}
