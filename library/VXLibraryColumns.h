#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class MyTableHeaderView;
class QAction;
class QMenu;
class QWidget;
class VXLibraryViewController;

// The library table's columns: which tag columns are shown and in what order (stored in
// "CustomColumnsDefKey", with the old numbered format translated on read), their widths
// (cached in "CustomColumnsWidthCacheKey"), the header's column menu, header drags and
// resizes. The controller keeps the member functions other code calls and forwards them
// here; this class reaches the table through the controller.
class VXLibraryColumns : public QObject {
  Q_OBJECT
 public:
  explicit VXLibraryColumns(VXLibraryViewController &library);

  // --- stored column list and width cache (process-wide) ---
  static void initializeCategory();
  static QStringList getColumnsFromUserdefaults();
  static bool isOldVersion(const QVariantList &columns);
  static QStringList translateColumnsToNew(const QVariantList &columns);
  static QVariantMap widthCache();
  static void reloadWidthCache();
  static int menuColumnIndex();
  static bool isDefaultTagColums();

  // --- the table's columns ---
  // Connects to the header and builds the menu; the table and its model must exist.
  void attach();
  void setUpTableColumnsWithStartUp();
  void setUpTableColumns();
  void refreshColumeWidthCache();
  void recordTableColumnSize();
  void resetColsWithColDragged();
  bool resetTableColumnsWithNewCols(const QStringList &columns);
  void hideColumnWithIdentifier(const QString &identifier);
  void resizeToFitContents(int columnIndex);
  QStringList tableColumnIdentifiers() const;
  int tableColumnWidth(const QString &identifier) const;
  void setTableColumnWidth(const QString &identifier, int width);
  void moveTableColumn(int fromIndex, int toIndex);
  QString getSelectedColumn() const;

  // --- column menu ---
  QMenu *columnMenu() const { return columnMenu_; }
  QAction *columnMenuItem(const QString &identifierOrTitleKey) const;
  QMenu *menuForTableHeaderView(MyTableHeaderView *header, int columnIndex);
  void popUpMenuForButton(QWidget *button, bool exec);
  void menuWillOpen(QMenu *menu);
  bool validateMenuItem(QAction *item) const;
  void columnItemClicked(QAction *item);
  void autoSizeColumn();
  void autoSizeAllColumns();
  void hideColumn();
  void columsDidChanged();

 private:
  void buildColumnMenu();
  void headerSectionMoved();
  void headerSectionResized(int logical, int newSize);
  void applyColumnWidth(int logical, int width);

  VXLibraryViewController &lib_;
  QMenu *columnMenu_ = nullptr;
  int settingColumns_ = 0;  // inside our own header changes: not a user's drag or resize
};
