// The library list: search, sort, drag reordering, removal, selection and its side effects.
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "LibraryTestSupport.h"
#include "library/MyTableHeaderView.h"
#include "library/MyTableView.h"
#include "library/VXLibraryViewControllerDelegate.h"
#include "library/VXSegmentedControl.h"
#include "platform/Localizer.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

namespace {

using Fields = QMap<QString, QString>;

// Copies the extra fields, then sets "name", so a "name" key in `more` is overwritten.
Fields named(const QString &name, const Fields &more = {}) {
  Fields f = more;
  f.insert(QStringLiteral("name"), name);
  return f;
}

}  // namespace

// Each case makes one file match through one field: 7 Genre ("Classic Rock"), 1 Title ("Rocket"),
// 2 Artist ("Rock Band"), 5 Composer ("ROCKWELL"), 8 Date ("198" in "1984") and 0 file name
// ("B.MP"). Tag 3 finds nothing, even though "rock" appears in some field of every file.
TEST_F(LibraryTest, SearchMatchesTheChosenCategoryIgnoringCase) {
  fillLibrary(
      {named("a.mp3", {{"Title", "Night Drive"},
                       {"Genre", "Classic Rock"},
                       {"Artist", "Nobody"},
                       {"Date", "1984"}}),
       named("b.mp3", {{"Title", "Rocket"}, {"Genre", "Jazz"}, {"Artist", "Rock Band"}}),
       named("c.mp3", {{"Title", "Quiet"}, {"Genre", "Ambient"}, {"Composer", "ROCKWELL"}})});
  struct Case {
    int tag;
    QString text;
    QStringList expected;
  };
  const QList<Case> cases = {
      {7, "ROCK", {"a.mp3"}}, {1, "rock", {"b.mp3"}}, {2, "rock", {"b.mp3"}},
      {5, "rock", {"c.mp3"}}, {8, "198", {"a.mp3"}},  {0, "B.MP", {"b.mp3"}},
      {3, "rock", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tag);
    lib_->setSearchCategoryFrom(lib_->searchMenuItem(c.tag));
    lib_->searchField()->setText(c.text);
    lib_->searchKeywordChanged();
    EXPECT_TRUE(lib_->isSearchActive());
    EXPECT_EQ(names(lib_->filteredItems()), c.expected);
    EXPECT_EQ(lib_->tableModel()->rowCount(), c.expected.size());
  }
  lib_->searchField()->clear();
  lib_->searchKeywordChanged();
  EXPECT_FALSE(lib_->isSearchActive());
  // With an empty search, filteredItems is the very same list object as aryItems, not a copy, so
  // the address comparison holds.
  EXPECT_EQ(&lib_->filteredItems(), &lib_->aryItems());
  EXPECT_EQ(lib_->tableModel()->rowCount(), 3);
}

// Choosing a category does three things: it changes eumSearchType and the placeholder, and it
// saves SearchType to the defaults. The filtered list stays as it was until searchKeywordChanged
// runs.
TEST_F(LibraryTest, SearchCategoryIsStoredAndShownButDoesNotRerunTheSearch) {
  fillLibrary({named("a.mp3", {{"Title", "x"}, {"Artist", "y"}})});
  // Stored default.
  EXPECT_EQ(lib_->eumSearchType(), 1);
  EXPECT_EQ(lib_->searchField()->placeholderText(), Localizer::tr("search_title"));
  lib_->searchField()->setText("x");
  lib_->searchKeywordChanged();
  ASSERT_EQ(lib_->filteredItems().size(), 1);

  lib_->setSearchCategoryFrom(lib_->searchMenuItem(2));
  EXPECT_EQ(lib_->eumSearchType(), 2);
  EXPECT_EQ(lib_->searchField()->placeholderText(), Localizer::tr("search_artist"));
  EXPECT_EQ(UserDefaults::standard().integerForKey("SearchType"), 2);
  EXPECT_EQ(lib_->filteredItems().size(), 1);  // not searched again yet

  // The menu has no item 6, and a new library starts with the stored category.
  EXPECT_EQ(lib_->searchMenuItem(6), nullptr);
  EXPECT_EQ(lib_->searchMenu()->actions().size(), 8);
  VXLibraryViewController other;
  EXPECT_EQ(other.eumSearchType(), 2);
}

// The sort menu has nine top-level actions, each with a submenu of checkable items. In the tags
// here, 200 sorts artists ascending and 201 descending; 201 sets lastSortType 2 and lastADType 1.
TEST_F(LibraryTest, SortCommandsSortTheLibraryAndCheckOneMenuItem) {
  fillLibrary({named("1.mp3", {{"Artist", "beta"}, {"Genre", "Pop"}}),
               named("2.mp3", {{"Artist", "Alpha"}, {"Genre", "Rock"}}),
               named("3.mp3", {{"Genre", "Rock"}}),
               named("4.mp3", {{"Artist", "gamma"}, {"Genre", "Rock"}})});
  // Nothing checked before the first command.
  lib_->refreshSortMenu();
  for (int tag : {0, 1, 201, 900}) EXPECT_FALSE(lib_->sortMenuItem(tag)->isChecked());
  ASSERT_EQ(lib_->sortMenu()->actions().size(), 9);
  EXPECT_EQ(lib_->sortMenu()->actions()[2]->text(), Localizer::tr("sort_album"));
  EXPECT_EQ(lib_->sortMenu()->actions()[3]->text(), Localizer::tr("sort_artist"));

  lib_->sortStyleChanged(200);
  // Tag 200 gives Alpha, beta, gamma, ignoring case, and 3.mp3, which has no artist, goes last.
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"2.mp3", "1.mp3", "4.mp3", "3.mp3"}));
  EXPECT_EQ(lib_->sortButtonImageName(), QStringLiteral("lib_sort_asend"));

  // With a search active the current list follows the sorted library.
  lib_->setSearchCategoryFrom(lib_->searchMenuItem(7));
  lib_->searchField()->setText("rock");
  lib_->searchKeywordChanged();
  lib_->sortStyleChanged(201);
  EXPECT_EQ(lib_->lastSortType(), 2);
  EXPECT_EQ(lib_->lastADType(), 1);
  // Descending gives gamma, beta, Alpha, and the missing artist still goes last. The filtered
  // list, genre "rock", keeps the library's new order: 4, 2, 3.
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"4.mp3", "1.mp3", "2.mp3", "3.mp3"}));
  EXPECT_EQ(names(lib_->filteredItems()), (QStringList{"4.mp3", "2.mp3", "3.mp3"}));
  EXPECT_EQ(lib_->sortButtonImageName(), QStringLiteral("lib_sort_desend"));
  lib_->refreshSortMenu();
  int checked = 0;
  for (QAction *top : lib_->sortMenu()->actions())
    for (QAction *a : top->menu()->actions()) checked += a->isChecked() ? 1 : 0;
  // Exactly one item across all submenus is checked after a command.
  EXPECT_EQ(checked, 1);
  EXPECT_TRUE(lib_->sortMenuItem(201)->isChecked());
}

// A header click during a search reorders only the matches d, b and c. The full list comes back as
// d, x, b, c once the search is cleared. The selected file stays selected as it moves, for example
// d.mp3 ending at row 2.
TEST_F(LibraryTest, HeaderSortWithASearchReordersOnlyTheMatches) {
  fillLibrary({named("d.mp3", {{"Title", "song d"}}), named("x.mp3", {{"Title", "other"}}),
               named("b.mp3", {{"Title", "song b"}}), named("c.mp3", {{"Title", "song c"}})});
  lib_->searchField()->setText("song");
  lib_->searchKeywordChanged();
  lib_->selectRows({0});  // d.mp3

  // A click on the "Filename" header.
  const int logical = lib_->tableModel()->columnOf("Filename");
  emit lib_->headerView()->sectionClicked(logical);
  EXPECT_EQ(names(lib_->filteredItems()), (QStringList{"b.mp3", "c.mp3", "d.mp3"}));
  EXPECT_EQ(lib_->selectedItem()->fileName(), QStringLiteral("d.mp3"));
  EXPECT_EQ(lib_->selectedRow(), 2);
  // A second click on the same header switches to descending.
  emit lib_->headerView()->sectionClicked(logical);
  EXPECT_EQ(names(lib_->filteredItems()), (QStringList{"d.mp3", "c.mp3", "b.mp3"}));
  EXPECT_EQ(lib_->headerView()->sortIndicatorOrder(), Qt::DescendingOrder);

  lib_->searchField()->clear();
  lib_->searchKeywordChanged();
  EXPECT_EQ(names(lib_->filteredItems()), (QStringList{"d.mp3", "x.mp3", "b.mp3", "c.mp3"}));

  // Fixed columns do not sort.
  emit lib_->headerView()->sectionClicked(lib_->tableModel()->columnOf("Number"));
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"d.mp3", "x.mp3", "b.mp3", "c.mp3"}));
}

// dropRow counts rows before the dragged ones are lifted. For example, rows {1,3} dropped at 2
// take 1.mp3 and 3.mp3 out and put them back before 2.mp3, giving 0, 1, 3, 2, 4. The moved files
// then end up selected at rows 1 and 2.
TEST_F(LibraryTest, DraggingRowsMovesTheFilesAndSelectsThem) {
  fillLibrary({named("0.mp3"), named("1.mp3"), named("2.mp3"), named("3.mp3"), named("4.mp3")});
  struct Case {
    QList<int> rows;
    int dropRow;
    QStringList order;
    QList<int> selected;
  };
  const QList<Case> cases = {
      {{0}, 3, {"1.mp3", "2.mp3", "0.mp3", "3.mp3", "4.mp3"}, {2}},
      {{3}, 0, {"3.mp3", "0.mp3", "1.mp3", "2.mp3", "4.mp3"}, {0}},
      {{0, 2}, 5, {"1.mp3", "3.mp3", "4.mp3", "0.mp3", "2.mp3"}, {3, 4}},
      {{1, 3}, 2, {"0.mp3", "1.mp3", "3.mp3", "2.mp3", "4.mp3"}, {1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dropRow);
    // Each case first restores the order 0..4 by name, so the cases do not depend on each other.
    QMKAudioFileList ordered;
    for (const char *n : {"0.mp3", "1.mp3", "2.mp3", "3.mp3", "4.mp3"})
      for (const auto &item : lib_->aryItems())
        if (item->fileName() == n) ordered << item;
    lib_->setAryItems(ordered);
    std::unique_ptr<QMimeData> data(lib_->tableViewWriteRows(c.rows));
    // Writing the rows records them as the rows being dragged.
    EXPECT_EQ(lib_->draggingIndexset(), c.rows);
    ASSERT_TRUE(lib_->tableModel()->dropMimeData(data.get(), Qt::MoveAction, c.dropRow, 0, {}));
    EXPECT_EQ(names(lib_->aryItems()), c.order);
    EXPECT_EQ(lib_->selectedRows(), c.selected);
  }
}

TEST_F(LibraryTest, RemoveSelectsTheRowBeforeTheFirstRemoved) {
  QList<Fields> files;
  for (int i = 0; i < 10; ++i) files << named(QStringLiteral("%1.mp3").arg(i));
  fillLibrary(files);

  // Removing row 0 selects the new row 0, which is 1.mp3, since there is no row before it.
  lib_->selectRows({0});
  lib_->removeDown();
  EXPECT_EQ(lib_->aryItems().size(), 9);
  EXPECT_EQ(lib_->selectedRows(), QList<int>{0});
  EXPECT_EQ(lib_->selectedItem()->fileName(), QStringLiteral("1.mp3"));

  // Rows 5, 6 and 7 hold 6.mp3, 7.mp3 and 8.mp3. After they are removed, row 4 (5.mp3), the row
  // before the first removed, is selected.
  lib_->selectRows({5, 6, 7});
  lib_->removeDown();
  EXPECT_EQ(names(lib_->aryItems()),
            (QStringList{"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3", "9.mp3"}));
  EXPECT_EQ(lib_->selectedRows(), QList<int>{4});

  // The Delete key removes the selection too.
  lib_->tableView()->setFocus();
  QTest::keyClick(lib_->tableView(), Qt::Key_Delete);
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"1.mp3", "2.mp3", "3.mp3", "4.mp3", "9.mp3"}));
  EXPECT_EQ(lib_->selectedRows(), QList<int>{3});

  // Nothing selected: nothing happens.
  lib_->tableView()->clearSelection();
  lib_->removeDown();
  EXPECT_EQ(lib_->aryItems().size(), 5);
}

// Genre "rock" matches a, c and d. Removing filtered row 1 removes c.mp3. filteredIndexset then
// maps the matches a and d to library positions 0 and 2.
TEST_F(LibraryTest, RemoveAndClearWithASearchTouchOnlyMatches) {
  fillLibrary({named("a.mp3", {{"Genre", "Rock"}}), named("b.mp3", {{"Genre", "Jazz"}}),
               named("c.mp3", {{"Genre", "Hard Rock"}}), named("d.mp3", {{"Genre", "Rock"}})});
  lib_->setSearchCategoryFrom(lib_->searchMenuItem(7));
  lib_->searchField()->setText("rock");
  lib_->searchKeywordChanged();
  ASSERT_EQ(names(lib_->filteredItems()), (QStringList{"a.mp3", "c.mp3", "d.mp3"}));

  lib_->selectRows({1});
  lib_->removeDown();
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"a.mp3", "b.mp3", "d.mp3"}));
  EXPECT_EQ(names(lib_->filteredItems()), (QStringList{"a.mp3", "d.mp3"}));
  EXPECT_EQ(lib_->filteredIndexset(), (QList<int>{0, 2}));

  // With a search active, Clear removes only the matches and keeps b.mp3.
  lib_->clearLibraryDown();
  EXPECT_EQ(names(lib_->aryItems()), QStringList{"b.mp3"});
  EXPECT_TRUE(lib_->filteredItems().isEmpty());
  // With no matches, Clear changes nothing.
  lib_->clearLibraryDown();
  EXPECT_EQ(names(lib_->aryItems()), QStringList{"b.mp3"});

  lib_->searchField()->clear();
  lib_->searchKeywordChanged();
  lib_->clearLibraryDown();
  EXPECT_TRUE(lib_->aryItems().isEmpty());
}

// Next and previous wrap at both ends, but nextItem returns null after the last file instead of
// wrapping. goUpDown swaps the selected file with the one above it, and segment 6 moves it down.
// The selection follows the moved file.
TEST_F(LibraryTest, PreviousAndNextWrapAround) {
  fillLibrary({named("0.mp3"), named("1.mp3"), named("2.mp3")});
  lib_->selectNextFile();  // no selection: nothing
  EXPECT_EQ(lib_->selectedRow(), -1);
  lib_->selectRows({2});
  lib_->selectNextFile();
  EXPECT_EQ(lib_->selectedRow(), 0);
  lib_->selectPrevFile();
  EXPECT_EQ(lib_->selectedRow(), 2);
  lib_->selectPrevFile();
  EXPECT_EQ(lib_->selectedRow(), 1);
  EXPECT_EQ(lib_->nextItem(lib_->aryItems()[1]), lib_->aryItems()[2]);
  EXPECT_EQ(lib_->nextItem(lib_->aryItems()[2]), nullptr);

  lib_->goUpDown();
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"1.mp3", "0.mp3", "2.mp3"}));
  EXPECT_EQ(lib_->selectedRow(), 0);
  lib_->goUpDown();  // already first
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"1.mp3", "0.mp3", "2.mp3"}));
  wnd_->librarySegmentCtl()->performClick(6);  // move down
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"0.mp3", "1.mp3", "2.mp3"}));
  EXPECT_EQ(lib_->selectedRow(), 1);
}

// Selecting a file whose disk file was deleted marks it Missing. It stays in the list, is still
// shown in the window, and gets an icon in column 0.
TEST_F(LibraryTest, SelectingAVanishedFileMarksItMissing) {
  fillLibrary({named("here.mp3"), named("gone.mp3")});
  QFile::remove(lib_->aryItems()[1]->filePath());
  lib_->selectRows({0});
  EXPECT_EQ(lib_->aryItems()[0]->status(), 0);
  EXPECT_EQ(wnd_->shownFile(), lib_->aryItems()[0]);
  lib_->selectRows({1});
  EXPECT_EQ(lib_->aryItems()[1]->status(), int(QMKAudioFile::Missing));
  EXPECT_EQ(lib_->aryItems().size(), 2);
  EXPECT_EQ(wnd_->shownFile(), lib_->aryItems()[1]);
  const QModelIndex light = lib_->tableModel()->index(1, 0);
  EXPECT_FALSE(light.data(Qt::DecorationRole).value<QIcon>().isNull());
}

// Ten status changes in a row cause no reload at first. One reload comes at least 190 ms after the
// last change, and no second one follows in the next 400 ms.
TEST_F(LibraryTest, ABurstOfStatusChangesReloadsOnceAfterAFifthOfASecond) {
  QList<Fields> files;
  for (int i = 0; i < 10; ++i) files << named(QStringLiteral("%1.mp3").arg(i));
  fillLibrary(files);
  // Events still pending from the fill are handled first, so they are not counted as reloads.
  qmktest::drainEvents();
  QSignalSpy reloads(lib_, &VXLibraryViewController::tableReloaded);
  QElapsedTimer sinceLast;
  for (const auto &item : lib_->aryItems()) {
    item->setStatus(QMKAudioFile::Modified);
    QCoreApplication::processEvents();
    sinceLast.start();
  }
  EXPECT_EQ(reloads.count(), 0);
  ASSERT_TRUE(qmktest::waitUntil([&] { return reloads.count() > 0; }, 3000));
  EXPECT_GE(sinceLast.elapsed(), 190);
  QTest::qWait(400);
  EXPECT_EQ(reloads.count(), 1);
}

// There are seven segments. Segment 2 needs a non-empty library, and segments 1, 3, 4 and 5 also
// need a selection. Segment 3 reveals the selected file and segment 4 previews it, through the
// recorded desktop.
TEST_F(LibraryTest, SegmentsAndRevealAndPreviewFollowTheSelection) {
  VXSegmentedControl *seg = wnd_->librarySegmentCtl();
  EXPECT_EQ(seg->segmentCount(), 7);
  EXPECT_FALSE(seg->isEnabledForSegment(2));
  fillLibrary({named("a.mp3"), named("b.mp3")});
  EXPECT_TRUE(seg->isEnabledForSegment(2));
  for (int s : {1, 3, 4, 5}) EXPECT_FALSE(seg->isEnabledForSegment(s)) << s;

  // A click on a disabled segment makes no desktop call.
  seg->performClick(3);  // disabled: nothing
  EXPECT_TRUE(desktop_.calls().isEmpty());
  lib_->selectRows({1});
  for (int s : {1, 3, 4, 5}) EXPECT_TRUE(seg->isEnabledForSegment(s)) << s;
  seg->performClick(3);
  seg->performClick(4);
  const QString path = lib_->aryItems()[1]->filePath();
  EXPECT_EQ(desktop_.targets(RecordingDesktop::Action::RevealFile), QStringList{path});
  EXPECT_EQ(desktop_.targets(RecordingDesktop::Action::PreviewFile), QStringList{path});
}

namespace {

// Records every delegate callback so the test can count selections, content changes, play requests
// and notifications.
struct RecordingDelegate : VXLibraryViewControllerDelegate {
  void library(VXLibraryViewController *, const QMKAudioFilePtr &file) override {
    selections << file;
  }
  void libraryContentDidChanged(VXLibraryViewController *) override { ++contentChanges; }
  void playCurrentFile() override { ++plays; }
  void postBottomNotification(const QString &text) override { messages << text; }
  QMKAudioFileList selections;
  int contentChanges = 0;
  int plays = 0;
  QStringList messages;
};

}  // namespace

// Space asks the delegate to play only when a row is selected, and each selection reaches the
// delegate.
TEST_F(LibraryTest, KeysAndRowMenuReachTheDelegate) {
  fillLibrary({named("a.mp3"), named("b.mp3"), named("c.mp3")});
  RecordingDelegate delegate;
  lib_->setDelegate(&delegate);

  // Space plays only with a selection.
  lib_->tableView()->setFocus();
  QTest::keyClick(lib_->tableView(), Qt::Key_Space);
  EXPECT_EQ(delegate.plays, 0);
  lib_->selectRows({1});
  ASSERT_EQ(delegate.selections.size(), 1);
  EXPECT_EQ(delegate.selections.last(), lib_->aryItems()[1]);
  QTest::keyClick(lib_->tableView(), Qt::Key_Space);
  EXPECT_EQ(delegate.plays, 1);

  // A right click on an unselected row selects it alone first.
  lib_->selectRows({0, 1});
  const QRect row2 = lib_->tableView()->visualRect(lib_->tableModel()->index(2, 2));
  // A right click on unselected row 2 selects that row alone and returns the table's row menu.
  QMenu *menu = lib_->tableView()->menuForRightClickAt(row2.center());
  EXPECT_EQ(menu, lib_->tablePopMenu());
  EXPECT_EQ(lib_->selectedRows(), QList<int>{2});
  EXPECT_FALSE(lib_->curLrcMenuItem()->isVisible());
  // The lyrics items are hidden until experimental mode is on. menuForRightClick is called again
  // so that the items show.
  lib_->setExperimental(true);
  lib_->menuForRightClick();
  EXPECT_TRUE(lib_->curLrcMenuItem()->isVisible() && lib_->allLrcMenuItem()->isVisible());
  // Outside the rows there is no row menu.
  EXPECT_EQ(lib_->tableView()->menuForRightClickAt(QPoint(5, row2.bottom() + 200)), nullptr);

  lib_->removeDown();
  EXPECT_GE(delegate.contentChanges, 1);
  // wnd_ is made the delegate again before the local RecordingDelegate goes out of scope.
  lib_->setDelegate(wnd_.get());
}
