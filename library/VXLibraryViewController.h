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

#include "library/VXLibraryTableModel.h"
#include "library/VXSegmentedControl.h"

class MyTableHeaderView;
class MyTableView;
class QAction;
class QLineEdit;
class QMenu;
class QToolButton;
class VXImportPathIndex;
class VXLibraryKeyCache;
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
    return searchActive_ ? filteredList_ : aryItems_;
  }
  // Positions in aryItems of the matching files; empty without search text.
  const QList<int> &filteredIndexset() const { return filteredIndexset_; }
  bool isSearchActive() const { return searchActive_; }
  // Replaces the whole library (tests and tools that build a list themselves).
  void setAryItems(const QMKAudioFileList &items);

  // --- import ---
  // Starts importing the paths (files and folders) on a worker and returns at once. A
  // negative index or one past the end appends; otherwise the files go in at index, in
  // the order given.
  void loadMediasWithPaths(const QStringList &paths, int index);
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

  // --- search and sort ---
  int eumSearchType() const { return eumSearchType_; }
  QLineEdit *searchField() const { return searchField_; }
  QMenu *searchMenu() const { return searchMenu_; }
  QAction *searchMenuItem(int tag) const;
  QMenu *sortMenu() const { return sortMenu_; }
  QAction *sortMenuItem(int tag) const;
  QToolButton *sortButton() const { return btnSort_; }
  QString sortButtonImageName() const { return sortImageName_; }
  int lastSortType() const { return lastSortType_; }
  int lastADType() const { return lastADType_; }
  void configureSortMenu();
  void refreshSortMenu();
  // Sorts the current list the way a click on that column's header does.
  void sortByColumn(const QString &identifier, Qt::SortOrder order);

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

  // --- columns ---
  static void initializeCategory();
  static QStringList getColumnsFromUserdefaults();
  static bool isOldVersion(const QVariantList &columns);
  static QStringList translateColumnsToNew(const QVariantList &columns);
  static QVariantMap widthCache();
  static void reloadWidthCache();
  static int menuColumnIndex();
  static bool isDefaultTagColums();
  void setUpTableColumnsWithStartUp();
  void setUpTableColumns();
  void refreshColumeWidthCache();
  void recordTableColumnSize();
  void resetColsWithColDragged();
  bool resetTableColumnsWithNewCols(const QStringList &columns);
  void hideColumnWithIdentifier(const QString &identifier);
  void resizeToFitContents(int columnIndex);
  // Table columns in display order, fixed ones included.
  QStringList tableColumnIdentifiers() const;
  int tableColumnWidth(const QString &identifier) const;
  void setTableColumnWidth(const QString &identifier, int width);
  // Moves a table column as a header drag does.
  void moveTableColumn(int fromIndex, int toIndex);
  QString getSelectedColumn() const;  // identifier at the menu column index
  QMenu *columnMenu() const { return columnMenu_; }
  QAction *columnMenuItem(const QString &identifierOrTitleKey) const;
  QMenu *menuForTableHeaderView(MyTableHeaderView *header, int columnIndex);
  void popUpMenuForButton(QWidget *button, bool exec = true);
  void menuWillOpen(QMenu *menu);
  bool validateMenuItem(QAction *item) const;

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
  void setSearchCategoryFrom(QAction *item);
  void sortStyleChanged(int tag);
  void sortBtnDown();
  void columnItemClicked(QAction *item);
  void autoSizeColumn();
  void autoSizeAllColumns();
  void hideColumn();
  void columsDidChanged();
  void notifySelectionChanged();
  void notifyContentChange();
  void audioStatusChanged();

 signals:
  void tableReloaded();
  void importFinished();

 private:
  struct ImportJob;
  QMKAudioFileList &currentList() { return searchActive_ ? filteredList_ : aryItems_; }
  void buildUi();
  void configureSearchMenu();
  void buildColumnMenu();
  void buildTablePopMenu();
  void applySearch();
  void removeFiles(const QList<QMKAudioFile *> &files);
  static void runImport(std::shared_ptr<ImportJob> job);
  void drainImport(const std::shared_ptr<ImportJob> &job);
  void finishImport(const std::shared_ptr<ImportJob> &job);
  void updateSegments();
  void headerSectionClicked(int logical);
  void headerSectionMoved(int logical, int oldVisual, int newVisual);
  void headerSectionResized(int logical, int oldSize, int newSize);
  void applyColumnWidth(int logical, int width);

  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::vector<std::shared_ptr<ImportJob>> jobs_;
  int importsRunning_ = 0;

  QMKAudioFileList aryItems_;
  std::unique_ptr<VXLibraryKeyCache> keyCache_;
  QMKAudioFileList filteredList_;
  QList<int> filteredIndexset_;
  bool searchActive_ = false;
  int eumSearchType_ = 1;
  QList<int> draggingIndexset_;
  int lastSortType_ = -1;
  int lastADType_ = -1;
  QString sortImageName_;
  bool bExperimental_ = false;
  int suppressSelectionNotify_ = 0;
  int settingColumns_ = 0;

  VXLibraryViewControllerDelegate *delegate_ = nullptr;
  QPointer<VXSegmentedControl> segmentCtl_;
  VXLoadingWndCtl *loadWndCtl_ = nullptr;
  MyTableView *tableView_ = nullptr;
  MyTableHeaderView *header_ = nullptr;
  VXLibraryTableModel *model_ = nullptr;
  QLineEdit *searchField_ = nullptr;
  QAction *searchMenuAction_ = nullptr;
  QMenu *searchMenu_ = nullptr;
  QMenu *sortMenu_ = nullptr;
  QToolButton *btnSort_ = nullptr;
  QToolButton *btnColumns_ = nullptr;
  QMenu *columnMenu_ = nullptr;
  QMenu *tablePopMenu_ = nullptr;
  QAction *curLrcMenuItem_ = nullptr;
  QAction *allLrcMenuItem_ = nullptr;
  QTimer statusReloadTimer_;
  QTimer searchTimer_;
  QTimer importDrainTimer_;
  QMKAudioFilePtr playingFile_;
};
