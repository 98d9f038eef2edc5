// Import into the library: folder expansion, the duplicate and index rules, cancel, the
// progress sheet and the entry points (open panel, drops).
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QUrl>

#include "LibraryTestSupport.h"
#include "library/MyTableView.h"
#include "library/VXLoadingWndCtl.h"
#include "library/VXStatusTipsLabel.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "prefs/VXTrustedPathStore.h"
#include "support/TestSupport.h"

namespace {

// Builds drag data holding one local file URL for each path. The caller owns the returned object:
// the drop test keeps it in a unique_ptr, and the events there only borrow the pointer.
QMimeData *fileDrop(const QStringList &paths) {
  auto *data = new QMimeData;
  QList<QUrl> urls;
  for (const QString &p : paths) urls << QUrl::fromLocalFile(p);
  data->setUrls(urls);
  return data;
}

}  // namespace

// The expected list holds only LOUD.MP3 and inner.flac, so a folder import does three things. It
// descends into album/deeper, it matches extensions without regard to case, and it leaves out
// sound.aif, clip.m4v and notes.txt because of their extensions, whatever they contain.
TEST_F(LibraryTest, FolderImportFiltersByExtensionButGivenFilesAreNot) {
  makeFile(QStringLiteral("album/LOUD.MP3"));
  makeFile(QStringLiteral("album/sound.aif"), QStringLiteral("aiff/id3.aiff"));
  makeFile(QStringLiteral("album/clip.m4v"), QStringLiteral("m4a/items.m4a"));
  makeFile(QStringLiteral("album/notes.txt"));
  makeFile(QStringLiteral("album/deeper/inner.flac"), QStringLiteral("flac/xiph.flac"));
  const QString folder = dir_.filePath(QStringLiteral("album"));

  // An index of -1 appends to the end of the library.
  importAndWait({folder}, -1);
  QStringList got = names(lib_->aryItems());
  // Sorted first because the test does not fix the order in which the folder is walked.
  got.sort();
  EXPECT_EQ(got, (QStringList{"LOUD.MP3", "inner.flac"}));
  // The folder the user gave is trusted from now on.
  EXPECT_TRUE(VXTrustedPathStore::sharedStore().aryItems().contains(QUrl::fromLocalFile(folder)));

  // A file given directly is taken whatever its extension.
  importAndWait({dir_.filePath(QStringLiteral("album/sound.aif"))}, -1);
  // Three items: the two found in the folder, plus the file given by path.
  ASSERT_EQ(lib_->aryItems().size(), 3);
  // last() is the new file, because -1 appended it. Its type is AIFF even though its extension is
  // .aif, and its status stays 0.
  EXPECT_EQ(lib_->aryItems().last()->eumFileType(), int(QMKAudioFile::AIFF));
  EXPECT_EQ(lib_->aryItems().last()->status(), 0);
}

// Each case imports x0..x2 into a library of a0..a2. Index 0 puts them at the top and 1 puts them
// after the first file. Index 3, which equals the size, and the out-of-range values -1 and 99 all
// append at the end.
TEST_F(LibraryTest, InsertionIndexRule) {
  struct Case {
    int index;
    QStringList order;
  };
  const QList<Case> cases = {
      {0, {"x0.mp3", "x1.mp3", "x2.mp3", "a0.mp3", "a1.mp3", "a2.mp3"}},
      {1, {"a0.mp3", "x0.mp3", "x1.mp3", "x2.mp3", "a1.mp3", "a2.mp3"}},
      {3, {"a0.mp3", "a1.mp3", "a2.mp3", "x0.mp3", "x1.mp3", "x2.mp3"}},
      {-1, {"a0.mp3", "a1.mp3", "a2.mp3", "x0.mp3", "x1.mp3", "x2.mp3"}},
      {99, {"a0.mp3", "a1.mp3", "a2.mp3", "x0.mp3", "x1.mp3", "x2.mp3"}},
  };
  const QStringList base = makeFiles(3, QStringLiteral("a"));
  const QStringList added = makeFiles(3, QStringLiteral("x"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    // Each case starts again from the same three base files.
    lib_->clearLibraryDown();
    importAndWait(base, -1);
    importAndWait(added, c.index);
    EXPECT_EQ(names(lib_->aryItems()), c.order);
    // The table shows the same order.
    ASSERT_EQ(lib_->tableModel()->rowCount(), 6);
    // The column is found by its header name, so the check does not depend on where the Filename
    // column sits.
    const int filename = lib_->tableModel()->columnOf(QStringLiteral("Filename"));
    // Row 0 is enough to tell the cases apart: it is x0.mp3 for index 0 and a0.mp3 for every other
    // case.
    EXPECT_EQ(lib_->tableModel()->index(0, filename).data().toString(), c.order.first());
  }
}

TEST_F(LibraryTest, DuplicatesAreSkippedAndCountedOnce) {
  const QStringList files = makeFiles(2);
  importAndWait({files[0]}, -1);
  ASSERT_EQ(lib_->aryItems().size(), 1);

  // Already in the library.
  importAndWait({files[0]}, -1);
  EXPECT_EQ(lib_->aryItems().size(), 1);
  EXPECT_EQ(statusMessage(),
            QStringLiteral("1 file(s) not imported: they are already in the library."));

  // Given twice in one import: imported once, reported once.
  lib_->clearLibraryDown();
  // files[1] is given twice. The result, song1.mp3 then song0.mp3, shows that the first occurrence
  // keeps its place in the given order, and the repeat counts as one file not imported.
  importAndWait({files[1], files[0], files[1]}, -1);
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"song1.mp3", "song0.mp3"}));
  // Polled, because the message may show either in the bottom tips or as the status message, and
  // may not be there at once.
  EXPECT_TRUE(qmktest::waitUntil([this] {
    return wnd_->bottomTipsLbl()->aryTips().contains(
               QStringLiteral("1 file(s) not imported: they are already in the library.")) ||
           statusMessage() ==
               QStringLiteral("1 file(s) not imported: they are already in the library.");
  }));
}

// Two imports of the same six paths are started back to back without waiting. Each file must still
// end up in the library exactly once.
TEST_F(LibraryTest, TwoImportsOfTheSamePathsAtOnceAddEachFileOnce) {
  const QStringList files = makeFiles(6);
  lib_->loadMediasWithPaths(files, -1);
  lib_->loadMediasWithPaths(files, 0);
  // loadMediasWithPaths returns before the work is done, so the test waits up to 20 seconds for
  // both imports to finish.
  ASSERT_TRUE(qmktest::waitUntil([this] { return !lib_->isImporting(); }, 20000));
  QStringList got = names(lib_->aryItems());
  // Sorted because the test leaves the interleaving of the two imports open.
  got.sort();
  EXPECT_EQ(got, (QStringList{"song0.mp3", "song1.mp3", "song2.mp3", "song3.mp3", "song4.mp3",
                              "song5.mp3"}));
  // The progress sheet closes only after both imports have ended.
  EXPECT_FALSE(lib_->loadWndCtl()->isVisible());
}

// The hook runs on the import worker with a zero-based position. Position 4 is the fifth file.
TEST_F(LibraryTest, CancelDuringTheFifthFileKeepsFiveAndClosesTheSheet) {
  const QStringList files = makeFiles(10);
  QString lineAtCancel;
  lib_->importWillReadHook = [&](int position, const QString &) {
    if (position != 4) return;
    // runAndWait keeps the worker blocked until the cancel click has run on the main thread. Even
    // so, song4.mp3, the file about to be read, is still kept, so five files remain.
    MainThread::runAndWait([&] {
      EXPECT_TRUE(lib_->loadWndCtl()->isVisible());
      lineAtCancel = lib_->loadWndCtl()->detailText();
      lib_->loadWndCtl()->cancelButton()->click();
    });
  };
  importAndWait(files, -1);
  EXPECT_EQ(names(lib_->aryItems()),
            (QStringList{"song0.mp3", "song1.mp3", "song2.mp3", "song3.mp3", "song4.mp3"}));
  EXPECT_FALSE(lib_->loadWndCtl()->isVisible());
  // Closing the sheet also clears its detail line.
  EXPECT_EQ(lib_->loadWndCtl()->detailText(), QString());
  // The sheet's line names a file that was loaded, as "Loading "<path>"".
  EXPECT_TRUE(lineAtCancel.isEmpty() || (lineAtCancel.startsWith(QStringLiteral("Loading \"")) &&
                                         lineAtCancel.contains(dir_.path())))
      << qPrintable(lineAtCancel);
}

// The hook at position k waits until the sheet names file k-1, then records its line and fraction.
// With four files, positions 1, 2 and 3 give three samples. The fractions are 1/4 = 0.25 after the
// first file and 3/4 = 0.75 after the third. Nothing is sampled after the last file, because the
// hook runs only before a read.
TEST_F(LibraryTest, ProgressReportsTheFileAndItsShareOfTheList) {
  const QStringList files = makeFiles(4);
  QStringList lines;
  QList<double> fractions;
  // Each step is observed from the worker right before the next file is read.
  lib_->importWillReadHook = [&](int position, const QString &) {
    // No file has finished before position 0, so there is nothing to sample.
    if (position == 0) return;
    MainThread::runAndWait([&] {
      const QString previous = files[position - 1];
      // The sheet's update reaches the main thread on its own schedule, so the test waits until
      // the previous file's name shows.
      EXPECT_TRUE(
          qmktest::waitUntil([&] { return lib_->loadWndCtl()->detailText().contains(previous); }));
      lines << lib_->loadWndCtl()->detailText();
      fractions << lib_->loadWndCtl()->progress();
    });
  };
  importAndWait(files, -1);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("Loading \"%1\"").arg(files[0]));
  EXPECT_DOUBLE_EQ(fractions[0], 0.25);
  EXPECT_DOUBLE_EQ(fractions[2], 0.75);
}

// An empty list still emits importFinished exactly once. No sheet opens and no tip is shown, but
// the search text set beforehand is applied again.
TEST_F(LibraryTest, EmptyAndUnreadablePathListsImportNothingQuietly) {
  QSignalSpy finished(lib_, &VXLibraryViewController::importFinished);
  lib_->searchField()->setText(QStringLiteral("x"));
  importAndWait({}, -1);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_FALSE(lib_->loadWndCtl()->isVisible());
  EXPECT_TRUE(wnd_->bottomTipsLbl()->aryTips().isEmpty());
  EXPECT_TRUE(lib_->isSearchActive());  // the search was applied again

  // A path that does not exist and a folder that does not exist both import nothing, without
  // failing.
  importAndWait({dir_.filePath(QStringLiteral("no-such-file.mp3")),
                 dir_.filePath(QStringLiteral("no-such-folder"))},
                -1);
  EXPECT_TRUE(lib_->aryItems().isEmpty());
}

// Category 0 matches file names, and "KEEP" matches keep-me.mp3 regardless of case. Both files
// join the library, but only the match is in the filtered list and in the table rows.
TEST_F(LibraryTest, ImportReappliesTheSearch) {
  const QStringList files = {makeFile(QStringLiteral("keep-me.mp3")),
                             makeFile(QStringLiteral("other.mp3"))};
  QAction *byName = lib_->searchMenuItem(0);
  ASSERT_TRUE(byName);
  lib_->setSearchCategoryFrom(byName);
  lib_->searchField()->setText(QStringLiteral("KEEP"));
  lib_->searchKeywordChanged();
  importAndWait(files, -1);
  EXPECT_EQ(lib_->aryItems().size(), 2);
  EXPECT_EQ(names(lib_->filteredItems()), QStringList{"keep-me.mp3"});
  EXPECT_EQ(lib_->tableModel()->rowCount(), 1);
}

// The open panel's answer is inserted at index 0, so new0 and new1 come before the old files. The
// panel must allow files, folders and multiple selection, and its extension list includes mp3 and
// dsd.
TEST_F(LibraryTest, OpenPanelImportsAtTheTop) {
  const QStringList old = makeFiles(2, QStringLiteral("old"));
  importAndWait(old, -1);
  const QStringList chosen = makeFiles(2, QStringLiteral("new"));

  prompter_.answerOpenFiles(chosen);
  lib_->importDown();
  ASSERT_TRUE(qmktest::waitUntil([this] { return !lib_->isImporting(); }, 20000));
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"new0.mp3", "new1.mp3", "old0.mp3", "old1.mp3"}));
  ASSERT_EQ(prompter_.prompts().size(), 1);
  const Prompter::Chooser panel = prompter_.prompts().first().chooser;
  EXPECT_TRUE(panel.canChooseFiles && panel.canChooseDirectories && panel.allowsMultipleSelection);
  EXPECT_TRUE(panel.allowedExtensions.contains(QStringLiteral("mp3")));
  EXPECT_TRUE(panel.allowedExtensions.contains(QStringLiteral("dsd")));

  // Cancelling the panel does nothing.
  prompter_.answerOpenFiles({});
  lib_->importDown();
  EXPECT_FALSE(lib_->isImporting());
  EXPECT_EQ(lib_->aryItems().size(), 4);
}

TEST_F(LibraryTest, FilesDroppedOnTheTableGoInAtTheDropRow) {
  importAndWait(makeFiles(3, QStringLiteral("a")), -1);
  const QStringList dropped = makeFiles(2, QStringLiteral("d"));

  // A real drop between rows 0 and 1, as a file manager sends it.
  MyTableView *table = lib_->tableView();
  // The point lies one pixel below the top edge of row 1, in column 2. The drop therefore lands
  // between rows 0 and 1, and d0 and d1 go in at index 1.
  const QRect row1 = table->visualRect(lib_->tableModel()->index(1, 2));
  const QPoint at(row1.left() + 5, row1.top() + 1);
  std::unique_ptr<QMimeData> data(fileDrop(dropped));
  // Enter, move and drop are sent in that order, as a real drag does, and the view must accept
  // each of them.
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(table->viewport(), &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(table->viewport(), &move);
  ASSERT_TRUE(move.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(table->viewport(), &drop);
  ASSERT_TRUE(qmktest::waitUntil([this] { return !lib_->isImporting(); }, 20000));
  EXPECT_EQ(names(lib_->aryItems()),
            (QStringList{"a0.mp3", "d0.mp3", "d1.mp3", "a1.mp3", "a2.mp3"}));

  // Rows are never drop targets.
  std::unique_ptr<QMimeData> again(fileDrop({makeFile(QStringLiteral("e.mp3"))}));
  // A valid parent index asks for a drop onto row 0 itself. The model refuses that and returns
  // false.
  EXPECT_FALSE(lib_->tableModel()->dropMimeData(again.get(), Qt::CopyAction, -1, -1,
                                                lib_->tableModel()->index(0, 0)));
}

// The overlay shows the drag tip while the library is empty, and its help button opens the help
// URL through the recorded desktop.
TEST_F(LibraryTest, EmptyLibraryShowsTheDropTip) {
  MyTableView *table = lib_->tableView();
  EXPECT_TRUE(table->isOverlayVisible());
  EXPECT_EQ(table->dropTipLabel()->text(), Localizer::tr(QStringLiteral("library_drag_tip")));
  table->helpButton()->click();
  EXPECT_EQ(desktop_.targets(RecordingDesktop::Action::OpenURL),
            QStringList{MainWndController::helpURL().toString()});

  importAndWait(makeFiles(1), -1);
  EXPECT_FALSE(table->isOverlayVisible());
  // A search that hides every file says so; it does not ask for files.
  lib_->searchField()->setText(QStringLiteral("no file is named like this"));
  // Only setText is called here, with no searchKeywordChanged, so the test waits for the field's
  // own change handling to filter and show the no-match tip.
  ASSERT_TRUE(qmktest::waitUntil([&] { return table->isOverlayVisible(); }));
  EXPECT_EQ(table->dropTipLabel()->text(), Localizer::tr(QStringLiteral("library_no_match_tip")));
  EXPECT_TRUE(table->helpButton()->isHidden());
  lib_->searchField()->clear();
  ASSERT_TRUE(qmktest::waitUntil([&] { return !table->isOverlayVisible(); }));
  // Clearing the library brings the drag tip back in place of the no-match tip.
  lib_->clearLibraryDown();
  EXPECT_TRUE(table->isOverlayVisible());
  EXPECT_EQ(table->dropTipLabel()->text(), Localizer::tr(QStringLiteral("library_drag_tip")));
}

// The same folder is added by path and then by URL, and a folder that does not exist is added too.
// The store keeps one URL and writes one record to the defaults.
TEST_F(LibraryTest, TrustedFoldersAreStoredOnceAndRestored) {
  VXTrustedPathStore &store = VXTrustedPathStore::sharedStore();
  store.setAryItems({});
  const QString folder = QFileInfo(makeFile(QStringLiteral("granted/a.mp3"))).absolutePath();
  store.addToBookmarkWithPath(folder);
  store.addToBookmarkWithURL(QUrl::fromLocalFile(folder));
  store.addToBookmarkWithPath(dir_.filePath(QStringLiteral("missing")));
  EXPECT_EQ(store.aryItems(), QList<QUrl>{QUrl::fromLocalFile(folder)});
  const QVariantList records =
      UserDefaults::standard().objectForKey(VXTrustedPathStore::BookmarksKey).toList();
  EXPECT_EQ(records.size(), 1);

  // Restoring rebuilds the list from the records, skipping what is not a record.
  UserDefaults::standard().setObject(QVariantList{records.value(0), 42, QByteArray("/nowhere")},
                                     VXTrustedPathStore::BookmarksKey);
  store.setAryItems({});
  store.restoreAccess();
  EXPECT_EQ(store.aryItems(), QList<QUrl>{QUrl::fromLocalFile(folder)});
}
