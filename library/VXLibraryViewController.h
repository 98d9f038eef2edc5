#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "library/VXLibraryColumns.h"
#include "library/VXLibrarySearchSort.h"
#include "library/VXLibraryTableModel.h"
#include "library/VXSegmentedControl.h"

class MyTableHeaderView;
class MyTableView;
class QAction;
class QLineEdit;
class QMenu;
class QToolButton;
class VXImportPathIndex;
class VXLibraryViewControllerDelegate;
class VXLoadingWndCtl;

inline const QString VXCustomTagsColumnChangedNotification =
    QStringLiteral("VXCustomTagsColumnChangedNotification");

// The library: the ordered list of loaded files (aryItems), the current list shown in the
// table (filteredItems: the library itself, or the files matching the search text), import,
// selection, search, sorting, reordering, removal and the table's columns.
// Everything here runs on the main thread except the import worker.
class VXLibraryViewController : public QWidget {
  Q_OBJECT
 public:
  static const QString SearchTypeKey;               // "SearchType"
  static const QString CustomColumnsDefKey;         // "CustomColumnsDefKey"
  static const QString CustomColumnsWidthCacheKey;  // "CustomColumnsWidthCacheKey"
  static const QString LastImportFolderKey;         // "LastImportFolderKey"
  // Extensions folders are searched for, in order; also the open panel's filter.
  static const QStringList &audioExtensions();

  explicit VXLibraryViewController(QWidget *parent = nullptr);
  ~VXLibraryViewController() override;

  void setDelegate(VXLibraryViewControllerDelegate *delegate) { delegate_ = delegate; }
  VXLibraryViewControllerDelegate *delegate() const { return delegate_; }
  void setSegmentCtl(VXSegmentedControl *segmentCtl);
  VXSegmentedControl *segmentCtl() const { return segmentCtl_; }

  // --- lists ---
  const QMKAudioFileList &aryItems() const { return aryItems_; }
  const QMKAudioFileList &filteredItems() const {
    return searchSort_->isSearchActive() ? searchSort_->filteredList() : aryItems_;
  }
  // Positions in aryItems of the matching files; empty without search text.
  const QList<int> &filteredIndexset() const { return searchSort_->filteredIndexset(); }
  bool isSearchActive() const { return searchSort_->isSearchActive(); }
  // Replaces the whole library (tests and tools that build a list themselves).
  void setAryItems(const QMKAudioFileList &items);

  // --- import ---
  // Starts importing the paths (files and folders) on a worker and returns at once. A
  // negative index or one past the end appends; otherwise the files go in at index, in
  // the order given.
  void loadMediasWithPaths(const QStringList &paths, int index);
  // Appends files remembered from an earlier run, in order; a file that is gone is listed
  // all the same, marked missing.
  void restoreMediasWithPaths(const QStringList &paths);
  bool isImporting() const { return importsRunning_ > 0; }
  std::atomic<bool> &bLoadCanceled();
  VXLoadingWndCtl *loadWndCtl() const { return loadWndCtl_; }
  // Called on the worker before each file is read (tests pause or cancel there).
  std::function<void(int position, const QString &path)> importWillReadHook;

  // --- selection ---
  QMKAudioFilePtr selectedItem() const;
  QMKAudioFileList selectedItems() const;
  QList<int> selectedRows() const;
  int selectedRow() const;  // the row selected last, -1 without selection
  void selectRows(const QList<int> &rows);
  void selectPrevFile();
  void selectNextFile();
  QMKAudioFilePtr nextItem(const QMKAudioFilePtr &file) const;
  // Reloads the table keeping the selected rows.
  void reloadData();
  // Runs change (which may reorder, filter or grow the current list) and selects the same
  // files again where they still are in the current list, the same one current. Sends no
  // selection news of its own.
  void keepSelectedFiles(const std::function<void()> &change);

  // --- search and sort ---
  // (the state lives in VXLibrarySearchSort)
  VXLibrarySearchSort &searchSort() const { return *searchSort_; }
  int eumSearchType() const { return searchSort_->eumSearchType(); }
  QLineEdit *searchField() const { return searchField_; }
  QMenu *searchMenu() const { return searchSort_->searchMenu(); }
  QAction *searchMenuItem(int tag) const { return searchSort_->searchMenuItem(tag); }
  QMenu *sortMenu() const { return searchSort_->sortMenu(); }
  QAction *sortMenuItem(int tag) const { return searchSort_->sortMenuItem(tag); }
  QToolButton *sortButton() const { return btnSort_; }
  QString sortButtonImageName() const { return searchSort_->sortButtonImageName(); }
  int lastSortType() const { return searchSort_->lastSortType(); }
  int lastADType() const { return searchSort_->lastADType(); }
  void configureSortMenu() { searchSort_->configureSortMenu(); }
  void refreshSortMenu() { searchSort_->refreshSortMenu(); }
  // Sorts the current list the way a click on that column's header does.
  void sortByColumn(const QString &identifier, Qt::SortOrder order) {
    searchSort_->sortByColumn(identifier, order);
  }

  // --- drag inside the table ---
  const QList<int> &draggingIndexset() const { return draggingIndexset_; }
  // A drag of these rows starts; returns the pasteboard data.
  QMimeData *tableViewWriteRows(const QList<int> &rows);
  // A drop between rows, before row (the row count drops after the last row).
  bool tableViewAcceptDrop(const QMimeData *data, int row);

  // --- widgets ---
  MyTableView *tableView() const { return tableView_; }
  VXLibraryTableModel *tableModel() const { return model_; }
  MyTableHeaderView *headerView() const { return header_; }
  QMenu *tablePopMenu() const { return tablePopMenu_; }
  QAction *curLrcMenuItem() const { return curLrcMenuItem_; }
  QAction *allLrcMenuItem() const { return allLrcMenuItem_; }
  QMenu *menuForRightClick();
  void setExperimental(bool on) { bExperimental_ = on; }
  void setPlayingFile(const QMKAudioFilePtr &file);

  // --- columns (the work is VXLibraryColumns') ---
  VXLibraryColumns &columns() const { return *columns_; }
  static void initializeCategory() { VXLibraryColumns::initializeCategory(); }
  static QStringList getColumnsFromUserdefaults() {
    return VXLibraryColumns::getColumnsFromUserdefaults();
  }
  static bool isOldVersion(const QVariantList &columns) {
    return VXLibraryColumns::isOldVersion(columns);
  }
  static QStringList translateColumnsToNew(const QVariantList &columns) {
    return VXLibraryColumns::translateColumnsToNew(columns);
  }
  static QVariantMap widthCache() { return VXLibraryColumns::widthCache(); }
  static void reloadWidthCache() { VXLibraryColumns::reloadWidthCache(); }
  static int menuColumnIndex() { return VXLibraryColumns::menuColumnIndex(); }
  static bool isDefaultTagColums() { return VXLibraryColumns::isDefaultTagColums(); }
  void setUpTableColumnsWithStartUp() { columns_->setUpTableColumnsWithStartUp(); }
  void setUpTableColumns() { columns_->setUpTableColumns(); }
  void refreshColumeWidthCache() { columns_->refreshColumeWidthCache(); }
  void recordTableColumnSize() { columns_->recordTableColumnSize(); }
  void resetColsWithColDragged() { columns_->resetColsWithColDragged(); }
  bool resetTableColumnsWithNewCols(const QStringList &columns) {
    return columns_->resetTableColumnsWithNewCols(columns);
  }
  void hideColumnWithIdentifier(const QString &identifier) {
    columns_->hideColumnWithIdentifier(identifier);
  }
  void resizeToFitContents(int columnIndex) { columns_->resizeToFitContents(columnIndex); }
  // Table columns in display order, fixed ones included.
  QStringList tableColumnIdentifiers() const { return columns_->tableColumnIdentifiers(); }
  int tableColumnWidth(const QString &identifier) const {
    return columns_->tableColumnWidth(identifier);
  }
  void setTableColumnWidth(const QString &identifier, int width) {
    columns_->setTableColumnWidth(identifier, width);
  }
  // Moves a table column as a header drag does.
  void moveTableColumn(int fromIndex, int toIndex) {
    columns_->moveTableColumn(fromIndex, toIndex);
  }
  QString getSelectedColumn() const { return columns_->getSelectedColumn(); }  // at the menu index
  QMenu *columnMenu() const { return columns_->columnMenu(); }
  QAction *columnMenuItem(const QString &identifierOrTitleKey) const {
    return columns_->columnMenuItem(identifierOrTitleKey);
  }
  QMenu *menuForTableHeaderView(MyTableHeaderView *header, int columnIndex) {
    return columns_->menuForTableHeaderView(header, columnIndex);
  }
  void popUpMenuForButton(QWidget *button, bool exec = true) {
    columns_->popUpMenuForButton(button, exec);
  }
  void menuWillOpen(QMenu *menu) { columns_->menuWillOpen(menu); }
  bool validateMenuItem(QAction *item) const { return columns_->validateMenuItem(item); }

 public slots:
  void importDown();
  void removeDown();
  void deleteFileDown();
  void clearLibraryDown();
  void revealFinderDown();
  void quicklookDown();
  void showInfoDown();
  void goUpDown();
  void goDownDown();
  void bottomSegmentDown(int segment);
  void spaceKeyDown();
  void tableViewDoubleClicked();
  void searchMusicBrainZ();
  void searchKeywordChanged();
  void setSearchCategoryFrom(QAction *item) { searchSort_->setSearchCategoryFrom(item); }
  void sortStyleChanged(int tag) { searchSort_->sortStyleChanged(tag); }
  void sortBtnDown();
  void columnItemClicked(QAction *item) { columns_->columnItemClicked(item); }
  void autoSizeColumn() { columns_->autoSizeColumn(); }
  void autoSizeAllColumns() { columns_->autoSizeAllColumns(); }
  void hideColumn() { columns_->hideColumn(); }
  void columsDidChanged() { columns_->columsDidChanged(); }
  void notifySelectionChanged();
  void notifyContentChange();
  void audioStatusChanged();

 signals:
  void tableReloaded();
  void importFinished();

 private:
  friend class VXLibraryColumns;
  friend class VXLibrarySearchSort;
  struct ImportJob;
  QMKAudioFileList &currentList() {
    return searchSort_->isSearchActive() ? searchSort_->filteredList() : aryItems_;
  }
  void buildUi();
  void buildTablePopMenu();
  void applySearch() { searchSort_->applySearch(); }
  void removeFiles(const QList<QMKAudioFile *> &files);
  static void runImport(std::shared_ptr<ImportJob> job);
  void drainImport(const std::shared_ptr<ImportJob> &job);
  void finishImport(const std::shared_ptr<ImportJob> &job);
  void updateSegments();
  void startImport(const QStringList &paths, int index, bool keepMissing);
  void selectFiles(const QMKAudioFileList &files, const QMKAudioFilePtr &current);

  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::vector<std::shared_ptr<ImportJob>> jobs_;
  int importsRunning_ = 0;

  QMKAudioFileList aryItems_;
  std::unique_ptr<VXLibraryColumns> columns_;
  std::unique_ptr<VXLibrarySearchSort> searchSort_;
  QList<int> draggingIndexset_;
  bool bExperimental_ = false;
  int suppressSelectionNotify_ = 0;

  VXLibraryViewControllerDelegate *delegate_ = nullptr;
  QPointer<VXSegmentedControl> segmentCtl_;
  VXLoadingWndCtl *loadWndCtl_ = nullptr;
  MyTableView *tableView_ = nullptr;
  MyTableHeaderView *header_ = nullptr;
  VXLibraryTableModel *model_ = nullptr;
  QLineEdit *searchField_ = nullptr;
  QAction *searchMenuAction_ = nullptr;
  QToolButton *btnSort_ = nullptr;
  QToolButton *btnColumns_ = nullptr;
  QMenu *tablePopMenu_ = nullptr;
  QAction *curLrcMenuItem_ = nullptr;
  QAction *allLrcMenuItem_ = nullptr;
  QTimer statusReloadTimer_;
  QTimer searchTimer_;
  QTimer importDrainTimer_;
  QMKAudioFilePtr playingFile_;
};
