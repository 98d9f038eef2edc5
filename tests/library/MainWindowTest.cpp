/*
 * Drives the main window's actions over a library filled by the base fixture: the editing pane,
 * save and restore, tag clearing, transforms, the encoding menu, the close confirmation and the
 * status line. The fixture clears the legacy encoding before and after each test, so one test's
 * choice cannot reach the next window. Questions are answered through the scripted prompter, with
 * answers queued before the action that asks. statusMessages() flattens the status label's shown
 * message and queue into one list.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "LibraryTestSupport.h"
#include "compnents/Shared/GlobalFun.h"
#include "editing/VXEditorViewController.h"
#include "library/VXConfirmExportWndCtl.h"
#include "library/VXStatusTipsLabel.h"
#include "platform/Localizer.h"
#include "platform/TextEncodings.h"
#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKLegacyEncoding.h"

using Field = VXEditorViewController::Field;

class MainWindowTest : public LibraryTest {
 protected:
  void SetUp() override {
    // Cleared before the base SetUp builds the window, so the window starts on the default
    // encoding, as the encoding-menu test expects.
    QMKLegacyEncoding::setCurrent(QString());
    LibraryTest::SetUp();
  }
  void TearDown() override {
    LibraryTest::TearDown();
    QMKLegacyEncoding::setCurrent(QString());
  }

  VXEditorViewController *pane() const { return wnd_->editViewCtl(); }
  void typeTitle(const QString &text) {
    QLineEdit *edit = pane()->lineEdit(Field::Title);
    // Selecting all first makes the typed keys replace the field as a user would, and draining
    // events lets the edit reach the file.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    qmktest::drainEvents();
  }
  // Every message queued on the status line so far, the one shown first.
  QStringList statusMessages() const {
    QStringList out;
    // The message on screen comes first, then the queued ones, skipping any entry equal to the one
    // just before it so the shown message is not listed twice.
    if (wnd_->bottomTipsLbl()->isPresenting()) out << statusMessage();
    for (const QString &t : wnd_->bottomTipsLbl()->aryTips())
      if (out.isEmpty() || out.last() != t) out << t;
    return out;
  }
};

TEST_F(MainWindowTest, SelectionDrivesThePaneAndTheButtons) {
  EXPECT_FALSE(wnd_->saveAllAction()->isEnabled());
  fillLibrary({{{"Title", "One"}}, {{"Title", "Two"}}});
  qmktest::drainEvents();
  // With files but no selection, only the library-wide actions are enabled; the per-file ones wait
  // for a selection.
  EXPECT_TRUE(wnd_->saveAllAction()->isEnabled());
  EXPECT_TRUE(wnd_->restoreAllAction()->isEnabled());
  EXPECT_TRUE(wnd_->nextFileAction()->isEnabled());
  EXPECT_FALSE(wnd_->saveCurrentAction()->isEnabled());
  EXPECT_FALSE(wnd_->clearTagsAction()->isEnabled());
  EXPECT_FALSE(wnd_->clearAllTagsAction()->isEnabled());
  EXPECT_FALSE(wnd_->actionsButton()->isEnabled());

  lib_->selectRows({1});
  qmktest::drainEvents();
  EXPECT_EQ(pane()->text(Field::Title), "Two");
  EXPECT_TRUE(wnd_->saveCurrentAction()->isEnabled());
  EXPECT_TRUE(wnd_->clearAllTagsAction()->isEnabled());
  EXPECT_TRUE(wnd_->actionsButton()->isEnabled());
  EXPECT_FALSE(wnd_->restoreCurrentAction()->isEnabled());

  typeTitle(QStringLiteral("Edited"));
  EXPECT_TRUE(wnd_->restoreCurrentAction()->isEnabled());

  // Moving on keeps the edit in the file left behind.
  wnd_->previousDown();
  qmktest::drainEvents();
  EXPECT_EQ(pane()->text(Field::Title), "One");
  // The typed title stayed in the second file's read info after the pane moved to the first file.
  EXPECT_EQ(lib_->aryItems()[1]->dicReadInfo().text("Title"), "Edited");
  EXPECT_FALSE(wnd_->restoreCurrentAction()->isEnabled());

  wnd_->restoreDown();  // nothing to restore on an unmodified file
  EXPECT_TRUE(statusMessages().isEmpty());
  wnd_->nextDown();
  qmktest::drainEvents();
  // Restoring rereads the notag.mp3 copy, so the in-memory "Two"/"Edited" title becomes empty and
  // the file returns to AsOnDisk.
  wnd_->restoreDown();
  EXPECT_EQ(pane()->text(Field::Title), "");
  EXPECT_EQ(lib_->aryItems()[1]->status(), QMKAudioFile::AsOnDisk);
  EXPECT_EQ(statusMessages(), QStringList{"1 file(s) restored from the disk."});

  lib_->clearLibraryDown();
  qmktest::drainEvents();
  EXPECT_FALSE(wnd_->saveCurrentAction()->isEnabled());
  EXPECT_FALSE(wnd_->saveAllAction()->isEnabled());
  EXPECT_FALSE(wnd_->prevFileAction()->isEnabled());
}

TEST_F(MainWindowTest, SaveCurrentWritesThePaneEditsToDisk) {
  const QString path = makeFile(QStringLiteral("a.mp3"), QStringLiteral("mp3/id3v24.mp3"));
  const QString other = makeFile(QStringLiteral("b.mp3"), QStringLiteral("mp3/id3v24.mp3"));
  importAndWait({path, other}, -1);
  lib_->selectRows({0});
  qmktest::drainEvents();
  // "Rich Title" comes from the id3v24.mp3 fixture that both copies were made from.
  ASSERT_EQ(pane()->text(Field::Title), "Rich Title");
  typeTitle(QStringLiteral("Saved Title"));
  // The second file is edited in memory only, to show that Save Current leaves it unsaved.
  lib_->aryItems()[1]->dicReadInfo().setText(QStringLiteral("Title"), QStringLiteral("Not Me"));
  lib_->aryItems()[1]->setStatus(QMKAudioFile::Modified);

  wnd_->saveCurrentAction()->trigger();
  // Saving runs asynchronously, so the test waits up to 30 seconds for the confirm controller to
  // finish.
  ASSERT_TRUE(qmktest::waitUntil([this] { return !wnd_->confirmWndCtl()->isSaving(); }, 30000));
  qmktest::drainEvents();

  // A fresh object is read from disk, so the check sees what was written and not the library's
  // in-memory copy.
  auto reread = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->dicReadInfo().text("Title"), "Saved Title");
  EXPECT_EQ(lib_->aryItems()[0]->status(), QMKAudioFile::AsOnDisk);
  auto untouched = QMKAudioFileMgr::createAudioFileWithPath(other, true);
  ASSERT_TRUE(untouched);
  EXPECT_EQ(untouched->dicReadInfo().text("Title"), "Rich Title");
  EXPECT_EQ(lib_->aryItems()[1]->status(), QMKAudioFile::Modified);
  EXPECT_FALSE(wnd_->appShouldTerminate());

  // "Save As..." asks where; Save All writes in place at once.
  wnd_->saveAsAction()->trigger();
  EXPECT_TRUE(wnd_->confirmWndCtl()->isVisible());
  // Cancelling Save As writes nothing, and the second file stays Modified.
  wnd_->confirmWndCtl()->cancelDown();
  ASSERT_TRUE(qmktest::waitUntil([this] { return !wnd_->confirmWndCtl()->isSaving(); }));
  EXPECT_EQ(lib_->aryItems()[1]->status(), QMKAudioFile::Modified);

  wnd_->saveAllAction()->trigger();
  // Save All writes in place without showing the confirm window, and afterwards
  // appShouldTerminate() becomes true.
  EXPECT_FALSE(wnd_->confirmWndCtl()->isVisible());
  ASSERT_TRUE(qmktest::waitUntil([this] { return !wnd_->confirmWndCtl()->isSaving(); }, 30000));
  untouched = QMKAudioFileMgr::createAudioFileWithPath(other, true);
  ASSERT_TRUE(untouched);
  EXPECT_EQ(untouched->dicReadInfo().text("Title"), "Not Me");
  EXPECT_TRUE(wnd_->appShouldTerminate());
}

TEST_F(MainWindowTest, RestoreAllAsksWithTheCountOfModifiedFiles) {
  fillLibrary({{{"name", "a.mp3"}}, {{"name", "b.mp3"}}});
  wnd_->restoreAllDown();  // nothing modified: no question, no message
  EXPECT_TRUE(prompter_.prompts().isEmpty());

  auto b = lib_->aryItems()[1];
  b->dicReadInfo().setText(QStringLiteral("Title"), QStringLiteral("Changed"));
  b->setStatus(QMKAudioFile::Modified);
  // The question is built with a count of 1 because only b was marked Modified.
  const QString question = Localizer::trFormat(QStringLiteral("RestoreAllTip"), 1);

  // Answer indices follow the button order checked below: 0 is Confirm, 1 is Cancel.
  prompter_.answerAlert(1);  // Cancel
  wnd_->restoreAllDown();
  EXPECT_EQ(b->status(), QMKAudioFile::Modified);
  EXPECT_EQ(b->dicReadInfo().text("Title"), "Changed");

  prompter_.answerAlert(0);  // Confirm
  wnd_->restoreAllDown();
  // Each of the two alerts adds the question followed by an empty string, four entries in all.
  EXPECT_EQ(prompter_.alertTexts(), (QStringList{question, "", question, ""}));
  EXPECT_EQ(prompter_.prompts().last().alert.buttons, (QStringList{"Confirm", "Cancel"}));
  EXPECT_EQ(b->status(), QMKAudioFile::AsOnDisk);
  // The title is empty because restoring rereads the notag.mp3 copy, which has no tags.
  EXPECT_EQ(b->dicReadInfo().text("Title"), "");
  EXPECT_EQ(statusMessages(), QStringList{"1 file(s) restored from the disk."});
}

TEST_F(MainWindowTest, ClearAllTagsAsksFirstAndClearTagsDoesNot) {
  fillLibrary({{{"Title", "One"}}, {{"Title", "Two"}}});
  wnd_->clearAllTagsClicked();  // no selection: nothing
  EXPECT_TRUE(prompter_.prompts().isEmpty());
  lib_->selectRows({0});
  qmktest::drainEvents();

  // Cancel is queued, so the prompt appears but neither file changes.
  prompter_.answerAlert(1);
  wnd_->clearAllTagsClicked();
  ASSERT_EQ(prompter_.prompts().size(), 1);
  EXPECT_EQ(prompter_.prompts()[0].alert.title, "Warning!");
  EXPECT_EQ(prompter_.prompts()[0].alert.messageText, Localizer::tr("ClearAllTagsTip"));
  EXPECT_EQ(lib_->aryItems()[1]->dicReadInfo().text("Title"), "Two");

  prompter_.answerAlert(0);
  wnd_->clearAllTagsClicked();
  // Confirmed, Clear All Tags empties every file in the library, not just the selected one, and
  // marks each Modified.
  for (const auto &file : lib_->aryItems()) {
    EXPECT_EQ(file->dicReadInfo().text("Title"), "");
    EXPECT_EQ(file->status(), QMKAudioFile::Modified);
  }
  EXPECT_EQ(pane()->text(Field::Title), "");

  fillLibrary({{{"Title", "Three"}}, {{"Title", "Four"}}});
  lib_->selectRows({1});
  qmktest::drainEvents();
  wnd_->clearTagsAction()->trigger();
  // Clear Tags asks nothing, so the prompt count stays at 2, and it empties only the selected row
  // 1.
  EXPECT_EQ(prompter_.prompts().size(), 2);
  EXPECT_EQ(lib_->aryItems()[0]->dicReadInfo().text("Title"), "Three");
  EXPECT_EQ(lib_->aryItems()[1]->dicReadInfo().text("Title"), "");
  EXPECT_TRUE(wnd_->restoreCurrentAction()->isEnabled());
}

TEST_F(MainWindowTest, TransformsReportCountsAndRefreshThePane) {
  fillLibrary({{{"Title", "abc"}, {"Artist", "x y"}}, {{"Title", "ABC"}}});
  lib_->selectRows({0});
  qmktest::drainEvents();

  wnd_->uppercaseClicked();
  EXPECT_EQ(pane()->text(Field::Title), "ABC");
  EXPECT_EQ(pane()->text(Field::Artist), "X Y");
  // Row 0 alone is selected: its Title abc→ABC and Artist "x y"→"X Y" make two tags in one file.
  EXPECT_EQ(statusMessages(), QStringList{"1 file(s) modified, 2 tag(s) changed."});

  wnd_->uppercaseClicked();  // nothing left to change: no second report
  EXPECT_EQ(statusMessages(), QStringList{"1 file(s) modified, 2 tag(s) changed."});
  // The unselected row 1 is untouched even though its title is already upper case.
  EXPECT_EQ(lib_->aryItems()[1]->status(), QMKAudioFile::AsOnDisk);
}

TEST_F(MainWindowTest, EncodingMenuGroupsChoiceAndReset) {
  fillLibrary({{{"name", "a.mp3"}}, {{"name", "b.mp3"}}});
  const QString utf8Name = MainWndController::defaultEncodingName();
  EXPECT_EQ(wnd_->btnEncoding()->text(), utf8Name);
  QMenu *menu = wnd_->encodingMenu();
  const QList<QAction *> items = menu->actions();
  // The layout is Reset, a separator, the default encoding, a separator, then five group submenus
  // at indices 4 to 8.
  ASSERT_EQ(items.size(), 9);
  EXPECT_EQ(items[0]->text(), "Reset");
  EXPECT_FALSE(items[0]->isEnabled());
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text(), utf8Name);
  EXPECT_TRUE(items[2]->isChecked());
  EXPECT_TRUE(items[3]->isSeparator());
  const QStringList titles = {"Unicode", "Chinese", "Japanese", "Western", "Others"};
  for (int i = 0; i < 5; ++i) {
    QMenu *sub = items[4 + i]->menu();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->title(), titles[i]);
    QStringList names;
    for (QAction *a : sub->actions()) names << a->text();
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted) << qPrintable(titles[i]);
    for (const QString &name : names) {
      // The first four groups contain only names with their group's title in them; Others contains
      // names with none of those words.
      if (i < 4)
        EXPECT_TRUE(name.contains(titles[i], Qt::CaseInsensitive)) << qPrintable(name);
      else
        for (const char *word : {"Unicode", "Chinese", "Japanese", "Western"})
          EXPECT_FALSE(name.contains(QLatin1String(word), Qt::CaseInsensitive)) << qPrintable(name);
    }
  }
  QAction *windows1252 = nullptr;
  // items[7] is the Western group (4 + 3); names are compared in canonical form, since a menu
  // label need not spell the name the same way.
  for (QAction *a : items[7]->menu()->actions())
    if (TextEncodings::canonicalName(a->text()) == TextEncodings::canonicalName("windows-1252"))
      windows1252 = a;
  ASSERT_TRUE(windows1252);

  windows1252->trigger();
  EXPECT_EQ(wnd_->btnEncoding()->text(), windows1252->text());
  EXPECT_EQ(QMKLegacyEncoding::current(), TextEncodings::canonicalName("windows-1252"));
  // Choosing an encoding marks every file, selected or not, as encoding-changed.
  for (const auto &file : lib_->aryItems()) EXPECT_TRUE(file->encodingChanged());
  EXPECT_TRUE(items[0]->isEnabled());
  EXPECT_TRUE(windows1252->isChecked());
  EXPECT_FALSE(items[2]->isChecked());

  for (const auto &file : lib_->aryItems()) file->setEncodingChanged(false);
  windows1252->trigger();  // the same choice again still marks every file
  for (const auto &file : lib_->aryItems()) EXPECT_TRUE(file->encodingChanged());

  items[0]->trigger();
  EXPECT_EQ(wnd_->btnEncoding()->text(), utf8Name);
  EXPECT_EQ(QMKLegacyEncoding::current(), TextEncodings::utf8());
  EXPECT_FALSE(items[0]->isEnabled());
  EXPECT_FALSE(windows1252->isChecked());
}

TEST_F(MainWindowTest, ClosingWithUnsavedChangesAsksExitOrCancel) {
  fillLibrary({{{"name", "a.mp3"}}, {{"name", "b.mp3"}}});
  const bool quitOnLast = QApplication::quitOnLastWindowClosed();
  // Keeps the close from quitting the application; the original setting is put back at the end.
  QApplication::setQuitOnLastWindowClosed(false);
  int exitCode = -1;
  // terminateProcess is replaced, so the exit code is recorded instead of ending the test process.
  wnd_->terminateProcess = [&exitCode](int code) { exitCode = code; };

  // A pending encoding change alone is enough to make closing ask.
  lib_->aryItems()[0]->setEncodingChanged(true);
  prompter_.answerAlert(1);  // Cancel
  // Cancelling makes close() return false and leaves the window open with the change still
  // pending.
  EXPECT_FALSE(wnd_->close());
  EXPECT_TRUE(wnd_->isVisible());
  EXPECT_TRUE(lib_->aryItems()[0]->encodingChanged());
  ASSERT_EQ(prompter_.prompts().size(), 1);
  const Prompter::Alert alert = prompter_.prompts()[0].alert;
  EXPECT_EQ(alert.title, "Warning");
  EXPECT_EQ(alert.messageText, Localizer::tr("Exit Confirm Tip"));
  EXPECT_EQ(alert.buttons, (QStringList{Localizer::tr("Exit"), "Cancel"}));
  EXPECT_EQ(exitCode, -1);

  prompter_.answerAlert(0);  // Exit
  wnd_->close();
  // Choosing Exit calls terminateProcess with 1.
  EXPECT_EQ(exitCode, 1);

  // Nothing pending: closes without a question.
  wnd_->show();
  lib_->aryItems()[0]->setEncodingChanged(false);
  EXPECT_TRUE(wnd_->close());
  // The count stays at 2: with nothing pending, no new question was asked.
  EXPECT_EQ(prompter_.prompts().size(), 2);
  QApplication::setQuitOnLastWindowClosed(quitOnLast);
}

TEST_F(MainWindowTest, StatusLineRestsOnTheFileCountAndTotalTime) {
  fillLibrary({{{"name", "a.mp3"}}, {{"name", "b.mp3"}}});
  lib_->aryItems()[0]->setDuration(61.5);
  lib_->aryItems()[1]->setDuration(3600);
  // Called by hand so the label recounts from the new durations: 61.5 + 3600 = 3661.5 seconds over
  // 2 files.
  wnd_->libraryContentDidChanged(lib_);
  EXPECT_EQ(wnd_->bottomTipsLbl()->stringValue(),
            Localizer::trFormat(QStringLiteral("StatusBarInfo"), 2,
                                GlobalFun::getTimeStringBySecond(3661.5)));

  lib_->clearLibraryDown();
  qmktest::drainEvents();
  EXPECT_EQ(wnd_->bottomTipsLbl()->stringValue(), QString());
}

TEST_F(MainWindowTest, FilesWhoseSaveFailedCanBeRestored) {
  fillLibrary({{{"name", "a.mp3"}}, {{"name", "b.mp3"}}, {{"name", "c.mp3"}}});
  // A failed save leaves the edits in memory and the file on disk as it was.
  for (int i : {0, 1}) {
    auto file = lib_->aryItems()[i];
    file->dicReadInfo().setText(QStringLiteral("Title"), QStringLiteral("Unsaved"));
    file->setStatus(QMKAudioFile::SaveFailed);
  }
  lib_->selectRows({0});
  qmktest::drainEvents();
  EXPECT_TRUE(wnd_->restoreCurrentAction()->isEnabled());
  wnd_->restoreDown();
  EXPECT_EQ(lib_->aryItems()[0]->status(), QMKAudioFile::AsOnDisk);
  EXPECT_EQ(lib_->aryItems()[0]->dicReadInfo().text("Title"), "");
  // SaveFailed counts as restorable, and once restored the file no longer offers Restore.
  EXPECT_FALSE(wnd_->restoreCurrentAction()->isEnabled());

  prompter_.answerAlert(0);  // Confirm
  wnd_->restoreAllDown();
  EXPECT_EQ(prompter_.alertTexts().value(0),
            Localizer::trFormat(QStringLiteral("RestoreAllTip"), 1));
  EXPECT_EQ(lib_->aryItems()[1]->status(), QMKAudioFile::AsOnDisk);
  EXPECT_EQ(lib_->aryItems()[1]->dicReadInfo().text("Title"), "");
  // last() is used because the earlier single restore may have queued its own message first.
  EXPECT_EQ(statusMessages().last(), QStringLiteral("1 file(s) restored from the disk."));
}
