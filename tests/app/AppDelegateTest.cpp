/*
 * Drives the application delegate through launch, preferences, quitting, library restore and URL
 * opening. Each test starts a fresh delegate with a scripted prompter that answers dialogs and a
 * recording desktop that captures opened URLs. Input files are copies of an untagged MP3 fixture
 * under new names, and tests wait for imports to finish before checking the library's order and
 * item statuses. TearDown fails a test when a prompt raised an error or a scripted answer was left
 * unused.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>

#include "app/QuillmarkAppDelegate.h"
#include "app/VXRememberedLibrary.h"
#include "library/MainWndController.h"
#include "library/VXConfirmExportWndCtl.h"
#include "library/VXLibraryViewController.h"
#include "platform/Localizer.h"
#include "platform/RecordingDesktop.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"
#include "platform/UserDefaults.h"
#include "prefs/VXPreferencesWndCtl.h"
#include "prefs/VXTrustedPathStore.h"
#include "prefs/VXTrustedPathViewCtl.h"
#include "support/TestSupport.h"

namespace {

class AppDelegateTest : public ::testing::Test {
 protected:
  // With quit-on-last-window off, closing the main window cannot end the test application.
  // Emptying the trusted path store keeps grants from an earlier test out of this one.
  void SetUp() override {
    quitOnLast_ = QApplication::quitOnLastWindowClosed();
    QApplication::setQuitOnLastWindowClosed(false);
    Desktop::setShared(&desktop_);
    VXTrustedPathStore::sharedStore().setAryItems({});
  }
  // The delegate is destroyed while the shared desktop is still set. The store is emptied again so
  // grants made here do not reach the next test.
  void TearDown() override {
    delegate_.reset();
    Desktop::setShared(nullptr);
    QApplication::setQuitOnLastWindowClosed(quitOnLast_);
    VXTrustedPathStore::sharedStore().setAryItems({});
    EXPECT_EQ(prompter_.errors(), QStringList());
    EXPECT_EQ(prompter_.pendingAnswers(), 0);
  }

  // A launch as from the command line; waits until the files are in.
  void launch(const QStringList &arguments = {}) {
    // The old delegate goes before the new one is made, so calling launch twice in one test acts
    // as a restart.
    delegate_.reset();
    delegate_ = std::make_unique<QuillmarkAppDelegate>();
    delegate_->applicationDidFinishLaunching(arguments);
    exitCode_ = -1;
    // Quitting records its exit code here instead of ending the test process; -1 means no exit was
    // requested.
    wnd()->terminateProcess = [this](int code) { exitCode_ = code; };
    qmktest::drainEvents();
    waitForImports();
  }
  void waitForImports() {
    ASSERT_TRUE(qmktest::waitUntil([this] { return !lib()->isImporting(); }, 20000));
  }
  MainWndController *wnd() const { return delegate_->window(); }
  VXLibraryViewController *lib() const { return wnd()->libViewCtl(); }
  QString makeFile(const QString &name) {
    const QString path = dir_.filePath(name);
    // The old copy is removed because QFile::copy does not overwrite an existing target.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(qmktest::fixture(QStringLiteral("mp3/notag.mp3")), path));
    return path;
  }
  QStringList paths() const {
    QStringList out;
    for (const auto &f : lib()->aryItems()) out << f->filePath();
    return out;
  }

  QTemporaryDir dir_;
  ScriptedPrompter prompter_;
  ScopedPrompter scope_{&prompter_};
  RecordingDesktop desktop_;
  std::unique_ptr<QuillmarkAppDelegate> delegate_;
  int exitCode_ = -1;
  bool quitOnLast_ = true;
};

}  // namespace

TEST_F(AppDelegateTest, LaunchBuildsThePreferencesAndCountsLaunches) {
  launch();
  VXPreferencesWndCtl *prefs = delegate_->preferWndCtl();
  ASSERT_TRUE(prefs);
  ASSERT_EQ(prefs->panes().size(), 5);
  QStringList ids;
  for (const auto *pane : prefs->panes()) ids << pane->identifier();
  EXPECT_EQ(ids, (QStringList{"MP3TagSetting", "artworkSetting", "TrustedViewController",
                              "CustomListSetting", "onlineSetting"}));
  EXPECT_EQ(prefs->windowTitle(), Localizer::tr("Preferences"));
  // The online configuration turns on the lyric settings.
  EXPECT_EQ(prefs->panes()[1]->paneLabel(), Localizer::tr("Artwork & lyric"));
  EXPECT_EQ(delegate_->menuPrefer()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  // Type 3 selects pane index 3, the CustomListSetting pane checked above.
  delegate_->enterPreferenceWithType(3);
  EXPECT_TRUE(prefs->isVisible());
  EXPECT_EQ(prefs->selectedIndex(), 3);
  // The launch count persists in UserDefaults: 1 after this launch, 2 after the relaunch below.
  EXPECT_EQ(UserDefaults::standard().integerForKey(QuillmarkAppDelegate::AppStartUpTimesKey), 1);

  // Help opens the guide that comes with the editor, not a web page.
  wnd()->getHelpDown();
  ASSERT_EQ(desktop_.targets(RecordingDesktop::Action::OpenURL).size(), 1);
  const QUrl guide(desktop_.targets(RecordingDesktop::Action::OpenURL).first());
  EXPECT_TRUE(guide.isLocalFile());
  EXPECT_TRUE(QFile::exists(guide.toLocalFile()));

  launch();
  EXPECT_EQ(UserDefaults::standard().integerForKey(QuillmarkAppDelegate::AppStartUpTimesKey), 2);
}

TEST_F(AppDelegateTest, FilesFromOutsideGoAfterTheLibrary) {
  const QString a = makeFile("a.mp3"), b = makeFile("b.mp3"), c = makeFile("c.mp3");
  // The second file is passed as a file URL; both forms are imported, in argument order.
  launch({a, QUrl::fromLocalFile(b).toString()});
  EXPECT_EQ(paths(), (QStringList{a, b}));
  // Files opened after launch are appended after the library's existing items.
  delegate_->openArguments({c});
  waitForImports();
  EXPECT_EQ(paths(), (QStringList{a, b, c}));
}

TEST_F(AppDelegateTest, QuitAsksAboutEditsHiddenBySearchAndFailedSaves) {
  launch({makeFile("alpha.mp3"), makeFile("beta.mp3")});
  lib()->setSearchCategoryFrom(lib()->searchMenuItem(0));
  lib()->searchField()->setText("alpha");
  lib()->searchKeywordChanged();
  ASSERT_EQ(lib()->filteredItems().size(), 1);

  // Both Modified and SaveFailed count as unsaved, even on an item the search filter hides. Answer
  // 1 cancels, so the window, the items and the exit code stay as they were.
  for (int status : {QMKAudioFile::Modified, QMKAudioFile::SaveFailed}) {
    SCOPED_TRACE(status);
    lib()->aryItems()[1]->setStatus(status);  // beta: not shown
    prompter_.answerAlert(1);                 // Cancel
    EXPECT_FALSE(delegate_->applicationShouldTerminate());
    EXPECT_TRUE(wnd()->isVisible());
    EXPECT_EQ(lib()->aryItems().size(), 2);
    EXPECT_EQ(exitCode_, -1);
  }
  // Each status raised one question, so there are two prompts in all.
  ASSERT_EQ(prompter_.prompts().size(), 2);
  EXPECT_EQ(prompter_.prompts()[0].alert.messageText, Localizer::tr("Exit Confirm Tip"));

  lib()->aryItems()[1]->setStatus(QMKAudioFile::AsOnDisk);
  EXPECT_TRUE(delegate_->applicationShouldTerminate());  // no question
  EXPECT_EQ(prompter_.prompts().size(), 2);
}

TEST_F(AppDelegateTest, QuitDuringASaveWaitsForItsEnd) {
  const QString a = makeFile("a.mp3");
  launch({a});
  lib()->aryItems()[0]->setTitle(QStringLiteral("Saved before quitting"));
  lib()->aryItems()[0]->setStatus(QMKAudioFile::Modified);
  std::atomic<bool> release{false}, writing{false};
  // The hook blocks the save's writing thread until release is set, keeping the save in progress
  // while close is tried.
  wnd()->confirmWndCtl()->saveWillWriteHook = [&](const QMKAudioFilePtr &, const QString &) {
    writing = true;
    while (!release) QThread::msleep(5);
  };
  wnd()->saveToFileDown();
  ASSERT_TRUE(qmktest::waitUntil([&] { return writing.load(); }));
  // While the save runs, close is refused and the window stays open.
  EXPECT_FALSE(wnd()->close());
  EXPECT_TRUE(wnd()->isVisible());
  release = true;
  ASSERT_TRUE(qmktest::waitUntil([&] { return !wnd()->isVisible(); }, 20000));
  // Once the save ends, the window closes on its own and terminateProcess is never called.
  EXPECT_EQ(exitCode_, -1);  // saved: nothing to ask about
  EXPECT_EQ(lib()->aryItems()[0]->status(), QMKAudioFile::AsOnDisk);
}

TEST_F(AppDelegateTest, LibraryComesBackAfterARestartWithGoneFilesMissing) {
  const QStringList files = {makeFile("one.mp3"), makeFile("two.mp3"), makeFile("three.mp3")};
  // Files are passed out of name order, and the expected order is taken from the library rather
  // than assumed.
  launch({files[2], files[0], files[1]});
  const QStringList order = paths();
  ASSERT_EQ(order.size(), 3);
  // Quitting lets the library be remembered. The file removed afterwards must come back as
  // Missing.
  EXPECT_TRUE(delegate_->applicationShouldTerminate());
  ASSERT_TRUE(QFile::remove(files[0]));

  launch();
  EXPECT_EQ(paths(), order);
  for (const auto &f : lib()->aryItems())
    EXPECT_EQ(f->status(),
              f->filePath() == files[0] ? QMKAudioFile::Missing : QMKAudioFile::AsOnDisk)
        << f->filePath().toStdString();

  // Paths on the command line, or the setting off: the last library stays closed.
  EXPECT_TRUE(delegate_->applicationShouldTerminate());
  // With paths on the command line, only those paths are loaded.
  launch({files[1]});
  EXPECT_EQ(paths(), QStringList{files[1]});
  EXPECT_TRUE(delegate_->applicationShouldTerminate());
  // With RestoreLibraryKey off, a launch without arguments starts with an empty library.
  UserDefaults::standard().setBool(false, VXTrustedPathViewCtl::RestoreLibraryKey);
  launch();
  EXPECT_TRUE(paths().isEmpty());
}

TEST_F(AppDelegateTest, OpenAddressAsksStartingInTheFilesFolder) {
  QDir(dir_.path()).mkdir("sub");
  const QString song = makeFile("sub/song one.mp3");
  launch();
  // The URL carries an unrelated parameter separated by ';' and a percent-encoded path that
  // contains a space.
  delegate_->handleGetURLEvent(QStringLiteral("quillmark://open?x=1;path=") +
                               QString::fromLatin1(QUrl::toPercentEncoding(song)));
  // The chooser appears only after events are drained, so the scripted answer queued next is still
  // in time.
  EXPECT_TRUE(prompter_.prompts().isEmpty());  // not before the event loop turns
  prompter_.answerOpenFiles({song});
  qmktest::drainEvents();
  ASSERT_EQ(prompter_.prompts().size(), 1);
  const Prompter::Chooser chooser = prompter_.prompts()[0].chooser;
  EXPECT_EQ(chooser.directory, dir_.filePath("sub"));
  EXPECT_TRUE(chooser.canChooseFiles);
  EXPECT_TRUE(chooser.canChooseDirectories);
  waitForImports();
  EXPECT_EQ(paths(), QStringList{song});
  // Choosing the file also adds its URL to the trusted path store.
  EXPECT_TRUE(VXTrustedPathStore::sharedStore().aryItems().contains(QUrl::fromLocalFile(song)));

  // No path, or an empty one: nothing is asked.
  delegate_->handleGetURLEvent(QStringLiteral("quillmark://open?path="));
  delegate_->handleGetURLEvent(QStringLiteral("quillmark://open"));
  qmktest::drainEvents();
  EXPECT_EQ(prompter_.prompts().size(), 1);
}
