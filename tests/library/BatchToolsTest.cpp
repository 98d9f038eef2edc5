// The batch tools as the main window runs them: rename, file name to tags, find and
// replace, CSV export.
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "LibraryTestSupport.h"
#include "editing/VXEditorViewController.h"
#include "editing/VXFileNameToTagWndCtlV1.h"
#include "editing/VXFindAndReplaceWndCtl.h"
#include "editing/VXRenameViewCtl.h"
#include "editing/VXRenameWndCtl.h"
#include "library/VXLoadingWndCtl.h"
#include "support/TestSupport.h"

using Field = VXEditorViewController::Field;

class BatchToolsTest : public LibraryTest {
 protected:
  // Selecting all first replaces the current title, and the drain lets queued updates run before
  // the test goes on.
  void typeTitle(const QString &text) {
    QLineEdit *edit = wnd_->editViewCtl()->lineEdit(Field::Title);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    qmktest::drainEvents();
  }
};

// Two files share a title and one has none, so the rename must number the clash and report the
// empty name.
TEST_F(BatchToolsTest, RenameTheListReReadsEachFileAndReportsWhatFailed) {
  fillLibrary({{{"Title", "Waterloo"}}, {{"Title", "Waterloo"}}, {}});
  lib_->selectRows({0});
  // F2 renames, as in a file manager.
  ASSERT_FALSE(wnd_->batchToolActions().isEmpty());
  EXPECT_EQ(wnd_->batchToolActions().first()->shortcut(), QKeySequence(Qt::Key_F2));
  wnd_->batchToolActions().first()->trigger();
  VXRenameWndCtl *rename = wnd_->renameWndCtl();
  ASSERT_NE(rename, nullptr);
  EXPECT_TRUE(rename->isVisible());
  rename->mtrixOutPath()->button(0)->click();
  rename->applyAllChk()->setChecked(true);
  rename->viewCtl()->tokenField()->setText("Title");
  rename->viewCtl()->flushPreview();
  EXPECT_EQ(rename->viewCtl()->previewLabel()->text(), "Waterloo.mp3");

  prompter_.answerAlert(0);  // the summary
  // Renaming runs asynchronously; the wait ends when it stops, up to 20 seconds.
  rename->renameDown();
  ASSERT_TRUE(qmktest::waitUntil([&] { return !rename->isRenaming(); }, 20000));
  qmktest::drainEvents();

  // The second Waterloo gets "(1)", and the untitled file keeps its name.
  EXPECT_EQ(names(lib_->aryItems()), QStringList({"Waterloo.mp3", "Waterloo(1).mp3", "f2.mp3"}));
  for (const auto &file : lib_->aryItems()) {
    EXPECT_TRUE(QFile::exists(file->filePath()));
    // Re-read from disk: the values given in memory only are gone, as the question said.
    EXPECT_TRUE(file->title().isEmpty());
    EXPECT_EQ(file->status(), QMKAudioFile::AsOnDisk);
  }
  EXPECT_EQ(prompter_.alertTexts(),
            QStringList({"1 file(s) could not be renamed", "f2.mp3: empty name"}));
  EXPECT_EQ(rename->lastFailureSummary(), "f2.mp3: empty name");
  EXPECT_FALSE(wnd_->loadWndCtl()->isVisible());
  // After the run, the output folder is opened once through the desktop.
  EXPECT_EQ(desktop_.targets(RecordingDesktop::Action::OpenURL),
            QStringList({QUrl::fromLocalFile(dir_.path()).toString()}));
  EXPECT_TRUE(prompter_.errors().isEmpty()) << prompter_.errors().join('\n').toStdString();
}

// A title typed only in the pane still counts as an unsaved change, so rename asks first. Cancel,
// the third button, keeps the rename window closed, and the file object holds the typed title.
TEST_F(BatchToolsTest, RenameAsksAboutUnsavedEditsIncludingWhatThePaneHolds) {
  fillLibrary({{{"Title", "A"}}});
  lib_->selectRows({0});
  typeTitle("Typed");        // in the pane only
  prompter_.answerAlert(2);  // Cancel
  wnd_->renameDown();
  ASSERT_EQ(prompter_.prompts().size(), 1);
  EXPECT_EQ(prompter_.prompts()[0].alert.buttons,
            QStringList({"Save Changes", "Discard", "Cancel"}));
  EXPECT_TRUE(!wnd_->renameWndCtl() || !wnd_->renameWndCtl()->isVisible());
  EXPECT_EQ(lib_->aryItems()[0]->title(), "Typed");
}

// The pane's typed title is taken into the file before the replace, so "love me do" becomes "hate
// me do" in both file and pane. The second file has no match and stays as on disk.
TEST_F(BatchToolsTest, FindAndReplaceTakesThePaneEditsFirstAndLeavesOtherFilesAlone) {
  fillLibrary({{{"Title", "Old"}}, {{"Title", "Nothing here"}}});
  lib_->selectRows({0});
  typeTitle("love me do");  // typed, not yet in the file
  wnd_->findAndReplaceClicked();
  VXFindAndReplaceWndCtl *fr = wnd_->frWndCtl();
  ASSERT_NE(fr, nullptr);
  fr->lblFind()->setText("love");
  fr->lblReplace()->setText("hate");
  fr->chkApplyAll()->setChecked(true);
  fr->findReplaceClicked();
  qmktest::drainEvents();
  EXPECT_FALSE(fr->isVisible());
  EXPECT_EQ(lib_->aryItems()[0]->title(), "hate me do");
  EXPECT_EQ(wnd_->editViewCtl()->text(Field::Title), "hate me do");
  EXPECT_EQ(lib_->aryItems()[1]->title(), "Nothing here");
  EXPECT_EQ(lib_->aryItems()[1]->status(), QMKAudioFile::AsOnDisk);
}

// The format splits the name at "_" into Track and Title, and the preview holds two items.
TEST_F(BatchToolsTest, FileNameToTagsFillsTheShownFile) {
  fillLibrary({{{"name", "03_Hello World.mp3"}}});
  lib_->selectRows({0});
  wnd_->filenameToTagDown();
  VXFileNameToTagWndCtlV1 *f2t = wnd_->filenameToTagWndCtl();
  ASSERT_NE(f2t, nullptr);
  f2t->tokenNameFmt()->setText("Track,_,Title");
  f2t->flushPreview();
  EXPECT_EQ(f2t->aryItems().size(), 2);
  f2t->saveClicked();
  qmktest::drainEvents();
  // The save fills the shown file in memory only, so the file is marked modified rather than
  // written.
  EXPECT_EQ(lib_->aryItems()[0]->title(), "Hello World");
  EXPECT_EQ(wnd_->editViewCtl()->text(Field::Title), "Hello World");
  EXPECT_EQ(lib_->aryItems()[0]->status(), QMKAudioFile::Modified);
}

// The search narrows the list to one row, yet the export writes both files. An existing lib.csv is
// not overwritten; a numbered lib(1).csv is made instead, so the chooser is not asked to confirm
// overwriting.
TEST_F(BatchToolsTest, CsvExportHoldsEveryFileWhateverTheSearch) {
  fillLibrary({{{"Artist", "Abba"}}, {{"Artist", "Queen"}}});
  lib_->setSearchCategoryFrom(lib_->searchMenuItem(2));  // artist
  lib_->searchField()->setText("Queen");
  lib_->searchKeywordChanged();
  ASSERT_EQ(lib_->filteredItems().size(), 1);
  QFile existing(dir_.filePath("lib.csv"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  prompter_.answerSaveFile(dir_.filePath("lib.csv"));
  wnd_->exportCSV();
  ASSERT_EQ(prompter_.prompts().size(), 1);
  EXPECT_FALSE(prompter_.prompts()[0].chooser.confirmOverwrite);
  QFile csv(dir_.filePath("lib(1).csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = csv.readAll().split('\n');
  ASSERT_EQ(lines.size(), 4);  // header, two files, the empty rest after the last "\n"
  EXPECT_TRUE(lines[1].contains("\"Abba\""));
  EXPECT_TRUE(lines[2].contains("\"Queen\""));
  // The new CSV file is then revealed through the desktop.
  EXPECT_EQ(desktop_.targets(RecordingDesktop::Action::RevealFile),
            QStringList({dir_.filePath("lib(1).csv")}));
}
