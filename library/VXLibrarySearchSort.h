#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "library/VXLibraryTableModel.h"

class QAction;
class QMenu;
class VXLibraryKeyCache;
class VXLibraryViewController;

// The library's search and sort state: the search category and its menu, the current list
// a search text leaves (filteredItems and the positions of its files in the library), the
// sort menu and the last sort command, and the sort a header click applies. The controller
// keeps the member functions other code calls and forwards them here.
class VXLibrarySearchSort : public QObject {
  Q_OBJECT
 public:
  explicit VXLibrarySearchSort(VXLibraryViewController &library);
  ~VXLibrarySearchSort() override;

  // --- search ---
  bool isSearchActive() const { return searchActive_; }
  const QMKAudioFileList &filteredList() const { return filteredList_; }
  QMKAudioFileList &filteredList() { return filteredList_; }
  const QList<int> &filteredIndexset() const { return filteredIndexset_; }
  int eumSearchType() const { return eumSearchType_; }
  QMenu *searchMenu() const { return searchMenu_; }
  QAction *searchMenuItem(int tag) const;
  void configureSearchMenu();
  void setSearchCategoryFrom(QAction *item);
  // Rebuilds the current list from the search field's text.
  void applySearch();

  // --- sort ---
  QMenu *sortMenu() const { return sortMenu_; }
  QAction *sortMenuItem(int tag) const;
  QString sortButtonImageName() const { return sortImageName_; }
  int lastSortType() const { return lastSortType_; }
  int lastADType() const { return lastADType_; }
  void configureSortMenu();
  void refreshSortMenu();
  // Sorts the library by a sort command's key and direction (tag = key * 100 + direction).
  void sortStyleChanged(int tag);
  // Sorts the current list by a column's value.
  void sortByColumn(const QString &identifier, Qt::SortOrder order);
  void headerSectionClicked(int logical);
  // The sort in force: the header's indicator on its column and the sort menu's check mark
  // (none when the menu has no item for the column).
  void showCurrentSort(const QString &identifier, bool descending);

 private:
  VXLibraryViewController &lib_;
  std::unique_ptr<VXLibraryKeyCache> keyCache_;
  QMKAudioFileList filteredList_;
  QList<int> filteredIndexset_;
  bool searchActive_ = false;
  int eumSearchType_ = 1;
  int lastSortType_ = -1;
  int lastADType_ = -1;
  QString sortImageName_;
  QString sortColumn_;  // column of the sort in force, empty when none
  bool sortDescending_ = false;
  int checkedSortTag_ = -1;
  QMenu *searchMenu_ = nullptr;
  QMenu *sortMenu_ = nullptr;
};
