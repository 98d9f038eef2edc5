// The library's columns: stored choice and its old format, widths, the header menu, column
// drags, cell values and the column chooser pane.
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>

#include "LibraryTestSupport.h"
#include "library/MyTableHeaderView.h"
#include "library/MyTableView.h"
#include "library/VXColumnCatalog.h"
#include "library/VXCustomColumnViewCtl.h"
#include "library/VXLibraryUtils.h"
#include "platform/Localizer.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

namespace {

using Fields = QMap<QString, QString>;

// Table identifiers always start with the fixed "Status" and "Number"; this checks them and
// returns only the tag columns after them. value() yields empty strings instead of failing on a
// short list.
QStringList tagColumns(VXLibraryViewController *lib) {
  QStringList ids = lib->tableColumnIdentifiers();
  EXPECT_GE(ids.size(), 2);
  EXPECT_EQ(ids.value(0), QStringLiteral("Status"));
  EXPECT_EQ(ids.value(1), QStringLiteral("Number"));
  return ids.mid(2);
}

// The stored column choice, read back as a list of identifiers.
QStringList storedColumns() {
  return UserDefaults::standard().stringListForKey(QStringLiteral("CustomColumnsDefKey"));
}

}  // namespace

// Default tag columns, with Filename 100 and Track 65 wide.
TEST_F(LibraryTest, StartsWithTheDefaultColumns) {
  EXPECT_EQ(tagColumns(lib_), (QStringList{"Filename", "Artist", "Track", "Year"}));
  EXPECT_EQ(lib_->tableColumnWidth("Filename"), 100);
  EXPECT_EQ(lib_->tableColumnWidth("Track"), 65);
}

TEST_F(LibraryTest, OldNumericColumnListIsTranslatedAndStoredBack) {
  struct Case {
    QVariant stored;
    QStringList expected;
  };
  const QList<Case> cases = {
      {QVariantList{1, 3, 6, 8}, {"Filename", "Artist", "Track", "Year"}},
      {QVariantList{11, 42, 2}, {"Copyright", "Title"}},
      // The settings file hands numbers back as text.
      {QStringList{"9", "10"}, {"Publisher", "Composer"}},
  };
  for (const Case &c : cases) {
    UserDefaults::standard().setObject(c.stored, "CustomColumnsDefKey");
    // A list of numbers or of numeric text counts as old; a list mixing a name with a number does
    // not.
    EXPECT_TRUE(VXLibraryViewController::isOldVersion(c.stored.toList()));
    EXPECT_EQ(VXLibraryViewController::getColumnsFromUserdefaults(), c.expected);
    // Reading an old list stores the translated names back, so the next read finds the new format.
    EXPECT_EQ(storedColumns(), c.expected);
    EXPECT_FALSE(VXLibraryViewController::isOldVersion(QVariantList{"Title", 3}));
  }
  // An old list found at startup is translated too: 2 and 7 become Title and Genre.
  UserDefaults::standard().setObject(QVariantList{2, 7}, "CustomColumnsDefKey");
  recreateWindow();
  EXPECT_EQ(tagColumns(lib_), (QStringList{"Title", "Genre"}));
}

TEST_F(LibraryTest, StoredColumnsOfTheWrongKindShowOnlyTheFixedOnes) {
  // A map is neither format, so the library shows no tag columns, while the chooser pane falls
  // back to the four defaults.
  UserDefaults::standard().setObject(QVariantMap{{"a", 1}}, "CustomColumnsDefKey");
  recreateWindow();
  EXPECT_EQ(tagColumns(lib_), QStringList());
  VXCustomColumnViewCtl pane;
  EXPECT_EQ(pane.checkedColumns(), (QStringList{"Filename", "Artist", "Track", "Year"}));

  // Unknown identifiers are skipped, repeated ones shown once.
  UserDefaults::standard().setObject(QStringList{"Mood", "Bogus", "Title"}, "CustomColumnsDefKey");
  // setUpTableColumns rereads the stored list, and "Bogus" matches no catalogue entry.
  lib_->setUpTableColumns();
  EXPECT_EQ(tagColumns(lib_), (QStringList{"Mood", "Title"}));
}

TEST_F(LibraryTest, ColumnMenuInsertsAfterTheClickedColumnAndHides) {
  // Column 2 is Filename, the first tag column; the returned menu is the library's single column
  // menu.
  QMenu *menu = lib_->menuForTableHeaderView(lib_->headerView(), 2);
  ASSERT_EQ(menu, lib_->columnMenu());
  // Catalogue items sorted by title, checked when shown.
  QStringList titles;
  // Catalogue items are the actions whose "menuTag" property is 4: eighteen of them, listed in
  // title order.
  for (QAction *a : menu->actions())
    if (a->property("menuTag").toInt() == 4) titles << a->text();
  EXPECT_EQ(titles.size(), 18);
  QStringList sorted = titles;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(titles, sorted);
  EXPECT_TRUE(lib_->columnMenuItem("Artist")->isChecked());
  EXPECT_FALSE(lib_->columnMenuItem("Genre")->isChecked());

  // An unchecked item inserts its column just after the clicked one, so Genre lands after
  // Filename, and the stored list and the table agree.
  lib_->columnItemClicked(lib_->columnMenuItem("Genre"));
  EXPECT_EQ(storedColumns(), (QStringList{"Filename", "Genre", "Artist", "Track", "Year"}));
  EXPECT_EQ(tagColumns(lib_), storedColumns());

  // On a fixed column the new one goes first; past the end it is clamped.
  lib_->menuForTableHeaderView(lib_->headerView(), 0);
  lib_->columnItemClicked(lib_->columnMenuItem("Mood"));
  EXPECT_EQ(tagColumns(lib_).first(), QStringLiteral("Mood"));
  lib_->menuForTableHeaderView(lib_->headerView(), 40);
  lib_->columnItemClicked(lib_->columnMenuItem("Comments"));
  EXPECT_EQ(tagColumns(lib_).last(), QStringLiteral("Comments"));

  // A checked item hides its column; so does "Hide Column" on the clicked column.
  lib_->menuForTableHeaderView(lib_->headerView(), 3);
  lib_->columnItemClicked(lib_->columnMenuItem("Mood"));
  EXPECT_FALSE(tagColumns(lib_).contains("Mood"));
  lib_->menuForTableHeaderView(lib_->headerView(), 2);  // "Filename"
  lib_->hideColumn();
  EXPECT_EQ(tagColumns(lib_), (QStringList{"Genre", "Artist", "Track", "Year", "Comments"}));
  EXPECT_EQ(storedColumns(), tagColumns(lib_));

  // Hiding every column leaves the fixed two.
  for (const QString &id : tagColumns(lib_)) lib_->hideColumnWithIdentifier(id);
  EXPECT_EQ(tagColumns(lib_), QStringList());
  EXPECT_EQ(lib_->tableColumnIdentifiers().size(), 2);
}

TEST_F(LibraryTest, ColumnMenuEnablesByColumnAndContent) {
  // A missing item fails the expectation and counts as disabled.
  auto enabled = [this](const QString &titleKey) {
    QAction *a = lib_->columnMenuItem(titleKey);
    EXPECT_TRUE(a) << qPrintable(titleKey);
    return a && a->isEnabled();
  };
  // With no files, both auto-size items are off, while Hide Column is on for a tag column.
  lib_->menuForTableHeaderView(lib_->headerView(), 3);
  EXPECT_FALSE(enabled("Auto Size Column"));  // no files
  EXPECT_FALSE(enabled("Auto Size All Columns"));
  EXPECT_TRUE(enabled("Hide Column"));
  fillLibrary({{{"name", "a.mp3"}}});
  // On the fixed Number column, Auto Size Column and Hide Column are off. Auto Size All Columns
  // turns on once there are files, and catalogue items stay enabled.
  lib_->menuForTableHeaderView(lib_->headerView(), 1);
  EXPECT_FALSE(enabled("Auto Size Column"));
  EXPECT_TRUE(enabled("Auto Size All Columns"));
  EXPECT_FALSE(enabled("Hide Column"));
  EXPECT_TRUE(enabled("Genre"));
  // The column button opens the menu for the last column.
  lib_->popUpMenuForButton(nullptr, false);
  EXPECT_EQ(VXLibraryViewController::menuColumnIndex(), 5);
  EXPECT_EQ(lib_->getSelectedColumn(), QStringLiteral("Year"));
  EXPECT_TRUE(enabled("Auto Size Column"));
}

TEST_F(LibraryTest, AutoSizeFitsTheWidestCellAndNeverGoesBelowForty) {
  fillLibrary({{{"name", "a.mp3"}, {"Artist", "A fairly long artist name for sizing"}},
               {{"name", "b.mp3"}, {"Artist", "x"}}});
  lib_->menuForTableHeaderView(lib_->headerView(), 3);  // "Artist"
  lib_->autoSizeColumn();
  const QFontMetrics fm(lib_->tableView()->font());
  // The fitted width lies between the widest cell's text advance and 24 pixels more; a column
  // without values drops to 40.
  const int text = fm.horizontalAdvance("A fairly long artist name for sizing");
  EXPECT_GE(lib_->tableColumnWidth("Artist"), text);
  EXPECT_LE(lib_->tableColumnWidth("Artist"), text + 24);
  // A column with no values shrinks to the minimum.
  lib_->autoSizeAllColumns();
  EXPECT_EQ(lib_->tableColumnWidth("Year"), 40);
}

// Setting a width stores it in the width cache under the column identifier, and the cache also
// holds the fixed columns.
TEST_F(LibraryTest, WidthCacheIsUsedOnlyInsideItsRange) {
  lib_->setTableColumnWidth("Artist", 150);
  QVariantMap cache = UserDefaults::standard().dictionaryForKey("CustomColumnsWidthCacheKey");
  EXPECT_EQ(cache.value("Artist").toInt(), 150);
  EXPECT_TRUE(cache.contains("Status"));
  EXPECT_TRUE(cache.contains("Number"));
  EXPECT_EQ(VXLibraryViewController::widthCache(), cache);

  lib_->setTableColumnWidth("Track", 1000);
  lib_->setTableColumnWidth("Year", 40);
  lib_->setTableColumnWidth("Filename", 20);  // tag columns stop at 40
  cache = UserDefaults::standard().dictionaryForKey("CustomColumnsWidthCacheKey");
  EXPECT_EQ(cache.value("Track").toInt(), 1000);
  EXPECT_EQ(cache.value("Filename").toInt(), 40);

  // On the rebuild, a cached width is used only when it lies strictly between 40 and 1000.
  // Otherwise the column gets its default width, as does Genre, which has no cache entry.
  UserDefaults::standard().setObject(QStringList{"Artist", "Track", "Year", "Genre"},
                                     "CustomColumnsDefKey");
  recreateWindow();
  EXPECT_EQ(lib_->tableColumnWidth("Artist"), 150);
  EXPECT_EQ(lib_->tableColumnWidth("Track"), 65);  // 1000 is above 999
  EXPECT_EQ(lib_->tableColumnWidth("Year"), 65);   // 40 is not above 40
  EXPECT_EQ(lib_->tableColumnWidth("Genre"), 85);
}

TEST_F(LibraryTest, DraggedColumnOrderIsStoredAndFixedColumnsStayInFront) {
  // moveTableColumn takes table indices that include the two fixed columns, so 5 is Year and 2 is
  // the first tag position.
  lib_->moveTableColumn(5, 2);  // "Year" to the front of the tag columns
  EXPECT_EQ(tagColumns(lib_), (QStringList{"Year", "Filename", "Artist", "Track"}));
  EXPECT_EQ(storedColumns(), tagColumns(lib_));
  // Moving a tag column to index 0 still leaves Status and Number in front, and the stored list
  // still equals the tag columns.
  lib_->moveTableColumn(3, 0);  // a tag column cannot pass the fixed ones
  EXPECT_EQ(lib_->tableColumnIdentifiers().mid(0, 2), (QStringList{"Status", "Number"}));
  EXPECT_EQ(storedColumns(), tagColumns(lib_));
  recreateWindow();
  EXPECT_EQ(tagColumns(lib_), storedColumns());
}

TEST_F(LibraryTest, CellsShowTheirFieldsAndRowNumbersFollowTheCurrentList) {
  // Storing the choice first and rebuilding the window puts Comments and Mood on screen.
  UserDefaults::standard().setObject(QStringList{"Filename", "Title", "Track", "Comments", "Mood"},
                                     "CustomColumnsDefKey");
  recreateWindow();
  fillLibrary({{{"name", "one.mp3"}, {"Title", "First"}, {"Comment", "zeta"}},
               {{"name", "two.mp3"},
                {"Title", "Second"},
                {"Track", "2/9"},
                {"Comment", "alpha"},
                {"Mood", "calm"}}});
  VXLibraryTableModel *model = lib_->tableModel();
  auto cell = [&](int row, const QString &id) {
    return model->index(row, model->columnOf(id)).data().toString();
  };
  EXPECT_EQ(cell(1, "Filename"), QStringLiteral("two.mp3"));
  EXPECT_EQ(cell(1, "Title"), QStringLiteral("Second"));
  EXPECT_EQ(cell(1, "Track"), QStringLiteral("2/9"));
  EXPECT_EQ(cell(1, "Mood"), QStringLiteral("calm"));
  // Number is the row plus one, padded to two digits; getObjectValue with row 99 gives "100", and
  // an unknown identifier gives an empty string.
  EXPECT_EQ(cell(0, "Number"), QStringLiteral("01"));
  EXPECT_EQ(cell(1, "Number"), QStringLiteral("02"));
  EXPECT_EQ(VXLibraryUtils::getObjectValue(*lib_->aryItems()[0], "Nope", 0), QString());
  EXPECT_EQ(VXLibraryUtils::getObjectValue(*lib_->aryItems()[0], "Number", 99),
            QStringLiteral("100"));

  // A header click on "Comments" sorts by the comment text.
  emit lib_->headerView()->sectionClicked(model->columnOf("Comments"));
  EXPECT_EQ(names(lib_->filteredItems()), (QStringList{"two.mp3", "one.mp3"}));
  // A search renumbers from 01.
  lib_->searchField()->setText("First");
  // The filter is applied by calling searchKeywordChanged after setting the text, and the numbers
  // restart at 01 for the filtered list.
  lib_->searchKeywordChanged();
  EXPECT_EQ(cell(0, "Filename"), QStringLiteral("one.mp3"));
  EXPECT_EQ(cell(0, "Number"), QStringLiteral("01"));
}

TEST_F(LibraryTest, ChooserPaneStoresTickedColumnsAndLibrariesRebuild) {
  VXCustomColumnViewCtl pane;
  EXPECT_EQ(VXCustomColumnViewCtl::identifier(), QStringLiteral("CustomColumn"));
  EXPECT_EQ(pane.checkedColumns(), (QStringList{"Filename", "Artist", "Track", "Year"}));
  pane.checkBox(6)->setChecked(false);  // Track
  pane.checkBox(11)->setChecked(true);  // Copyright
  pane.checkBox(2)->setChecked(true);   // Title
  EXPECT_TRUE(pane.commitEditing());
  const QStringList expected{"Filename", "Title", "Artist", "Year", "Copyright"};
  EXPECT_EQ(storedColumns(), expected);
  // The library rebuilds its columns only once pending events run.
  qmktest::drainEvents();
  EXPECT_EQ(tagColumns(lib_), expected);

  // Columns without a box stay off the pane.
  UserDefaults::standard().setObject(QStringList{"Mood", "Genre"}, "CustomColumnsDefKey");
  // awakeFromNib reloads the boxes from the stored list, where Mood has no box, so only Genre is
  // ticked; resetDefault brings back the four defaults.
  pane.awakeFromNib();
  EXPECT_EQ(pane.checkedColumns(), QStringList{"Genre"});
  pane.resetDefault();
  EXPECT_EQ(pane.checkedColumns(), (QStringList{"Filename", "Artist", "Track", "Year"}));
}

TEST_F(LibraryTest, CatalogueFieldKeysMatchTheFileAccessors) {
  fillLibrary({{{"name", "a.mp3"}}});
  QMKAudioFile &file = *lib_->aryItems()[0];
  // The one entry without a field key reads the file name; every other entry must read back,
  // through both valueOf and valueRef, the text just stored under its key.
  for (const VXColumnEntry &e : VXColumnCatalog::entries()) {
    SCOPED_TRACE(qPrintable(e.identifier));
    QString scratch;
    if (e.fieldKey.isEmpty()) {
      const QString *v = e.valueRef(file, scratch);
      ASSERT_TRUE(v);
      EXPECT_EQ(*v, file.fileName());
      continue;
    }
    file.dicReadInfo().setText(e.fieldKey, "value of " + e.identifier);
    EXPECT_EQ(e.valueOf(file), "value of " + e.identifier);
    const QString *v = e.valueRef(file, scratch);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, "value of " + e.identifier);
  }
}
