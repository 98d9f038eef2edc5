// The selection belongs to files, not rows: it follows them through a sort, a search and an
// import, and the editor keeps showing the same file. Header clicks toggle the order.
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "LibraryTestSupport.h"
#include "library/MyTableHeaderView.h"
#include "library/VXLibraryTableModel.h"
#include "support/TestSupport.h"

namespace {

using Fields = QMap<QString, QString>;

// Sorts the names so the check ignores the order in which selectedItems() returns them; names()
// keeps list order, and the tests use that where row order matters.
QStringList sortedNames(const QMKAudioFileList &list) {
  QStringList out;
  for (const auto &item : list) out << item->fileName();
  out.sort();
  return out;
}

}  // namespace

TEST_F(LibraryTest, SelectionFollowsItsFilesThroughSortSearchAndImport) {
  fillLibrary({{{"name", "a.mp3"}, {"Artist", "Delta"}},
               {{"name", "b.mp3"}, {"Artist", "Alpha"}},
               {{"name", "c.mp3"}, {"Artist", "Echo"}},
               {{"name", "d.mp3"}, {"Artist", "Bravo"}},
               {{"name", "e.mp3"}, {"Artist", "Charlie"}}});
  // The shown pointer is captured once, and every later step compares against this same object, so
  // a selection that stayed on row numbers and landed on other files would fail.
  lib_->selectRows({0, 2});  // a.mp3, and c.mp3 current
  const QMKAudioFilePtr shown = lib_->selectedItem();
  ASSERT_EQ(shown->fileName(), QStringLiteral("c.mp3"));
  ASSERT_EQ(wnd_->shownFile(), shown);
  // Checks the selected set, the current item and the editor together, because each could follow
  // the files on its own while another stayed on rows.
  auto expectSameSelection = [&](const char *step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(sortedNames(lib_->selectedItems()), (QStringList{"a.mp3", "c.mp3"}));
    EXPECT_EQ(lib_->selectedItem(), shown);
    EXPECT_EQ(wnd_->shownFile(), shown);
  };

  // Tag 200 traced: Alpha b, Bravo d, Charlie e, Delta a, Echo c, so a and c move to rows 3 and 4
  // and rows 0 and 2 now hold b and e.
  lib_->sortStyleChanged(200);  // artist, ascending: b d e a c
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"b.mp3", "d.mp3", "e.mp3", "a.mp3", "c.mp3"}));
  expectSameSelection("sort command");
  // Emitting the signal directly skips the mouse path, so only the controller's reaction to a
  // header click is exercised here.
  emit lib_->headerView()->sectionClicked(lib_->tableModel()->columnOf("Filename"));
  expectSameSelection("header sort");

  // As the expected result shows, category 2 matches the keyword against Artist; with "h", Delta
  // and Bravo drop out.
  lib_->setSearchCategoryFrom(lib_->searchMenuItem(2));
  lib_->searchField()->setText("h");  // Alpha, Echo, Charlie
  lib_->searchKeywordChanged();
  // The filtered rows are in file-name order from the header sort, and a.mp3 is filtered out, so
  // the selection shrinks to c.mp3 alone.
  ASSERT_EQ(names(lib_->filteredItems()), (QStringList{"b.mp3", "c.mp3", "e.mp3"}));
  EXPECT_EQ(lib_->selectedItems(), QMKAudioFileList{shown});
  EXPECT_EQ(wnd_->shownFile(), shown);

  // Files imported at the top, one of them matching the search, leave the selection alone.
  const QStringList more = makeFiles(2, QStringLiteral("new"));
  importAndWait(more, 0);
  // 7 is the five filled files plus the two imported at index 0, which push every existing row
  // down by two.
  EXPECT_EQ(lib_->aryItems().size(), 7);
  EXPECT_EQ(lib_->selectedItems(), QMKAudioFileList{shown});
  EXPECT_EQ(wnd_->shownFile(), shown);

  // Clearing the search brings a.mp3 back into view but not back into the selection.
  lib_->searchField()->clear();
  lib_->searchKeywordChanged();
  EXPECT_EQ(lib_->selectedItems(), QMKAudioFileList{shown});
  // Row 0 holds a file that the next import at index 0 pushes down one row, so both selected files
  // must be followed by identity, with shown expected to stay the current item.
  lib_->selectRows({int(lib_->aryItems().indexOf(shown)), 0});
  importAndWait({makeFile(QStringLiteral("last.mp3"))}, 0);
  EXPECT_EQ(lib_->selectedItem(), shown);
  EXPECT_EQ(lib_->selectedItems().size(), 2);
  EXPECT_EQ(wnd_->shownFile(), shown);
}

TEST_F(LibraryTest, ClickingTheSortedHeaderAgainReversesTheOrder) {
  fillLibrary({{{"name", "b.mp3"}, {"Artist", "x"}},
               {{"name", "c.mp3"}, {"Artist", "z"}},
               {{"name", "a.mp3"}, {"Artist", "y"}}});
  MyTableHeaderView *header = lib_->headerView();
  // A real click: the header flips its own indicator before it reports the click.
  auto click = [&](const QString &column) {
    const int logical = lib_->tableModel()->columnOf(column);
    const QPoint at(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  };
  // The sort menu is refreshed before it is read, so the check marks reflect the current sort and
  // not a stale state; it collects the data tag of every checked action one submenu deep.
  auto checkedTags = [&] {
    lib_->refreshSortMenu();
    QList<int> tags;
    for (QAction *top : lib_->sortMenu()->actions())
      for (QAction *a : top->menu()->actions())
        if (a->isChecked()) tags << a->data().toInt();
    return tags;
  };
  const int filename = lib_->tableModel()->columnOf("Filename");
  struct Step {
    QString column;
    QStringList order;
    Qt::SortOrder indicator;
    QList<int> checked;
  };
  // Traced: Filename toggles a b c and c b a under tags 0 and 1; Artist x y z gives b a c under
  // tag 200, and reversed c a b under 201; Track leaves c a b in place and has no menu entry, so
  // nothing is checked.
  const QList<Step> steps = {
      {"Filename", {"a.mp3", "b.mp3", "c.mp3"}, Qt::AscendingOrder, {0}},
      {"Filename", {"c.mp3", "b.mp3", "a.mp3"}, Qt::DescendingOrder, {1}},
      {"Filename", {"a.mp3", "b.mp3", "c.mp3"}, Qt::AscendingOrder, {0}},
      {"Artist", {"b.mp3", "a.mp3", "c.mp3"}, Qt::AscendingOrder, {200}},
      {"Artist", {"c.mp3", "a.mp3", "b.mp3"}, Qt::DescendingOrder, {201}},
      {"Track", {"c.mp3", "a.mp3", "b.mp3"}, Qt::AscendingOrder, {}},  // no menu item
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.column.toStdString() + " " + s.order.join(' ').toStdString());
    click(s.column);
    EXPECT_EQ(names(lib_->aryItems()), s.order);
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), lib_->tableModel()->columnOf(s.column));
    EXPECT_EQ(header->sortIndicatorOrder(), s.indicator);
    EXPECT_EQ(checkedTags(), s.checked);
  }

  // A sort command shows its direction on its column, and a click there reverses it.
  lib_->sortStyleChanged(1);
  // Tag 1 is Filename descending: c b a, with the header indicator moved to that column and
  // pointing down.
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"c.mp3", "b.mp3", "a.mp3"}));
  EXPECT_EQ(header->sortIndicatorSection(), filename);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  EXPECT_EQ(checkedTags(), QList<int>{1});
  // The click starts from the command's descending indicator, so it flips to ascending (tag 0)
  // instead of starting a fresh ascending sort.
  click("Filename");
  EXPECT_EQ(names(lib_->aryItems()), (QStringList{"a.mp3", "b.mp3", "c.mp3"}));
  EXPECT_EQ(checkedTags(), QList<int>{0});
}
