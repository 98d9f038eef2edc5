/*
 * Manages the library table's columns: the stored list of tag columns, their cached widths, the
 * header's column menu, and the response to header drags and resizes. setUpTableColumns rebuilds
 * the model's columns from the list stored in UserDefaults and applies widths from gWidthCache.
 * User resizes and moves write back to UserDefaults. The status and number columns are put at
 * logical 0 and 1 and pushed back to visual 0 and 1 after a drag. settingColumns_ counts the
 * header changes made here, so the resize and move handlers ignore them.
 */
#include "library/VXLibraryColumns.h"

#include <QAction>
#include <QMenu>
#include <QStyle>
#include <algorithm>

#include "library/MyTableHeaderView.h"
#include "library/MyTableView.h"
#include "library/VXColumnCatalog.h"
#include "library/VXLibraryLog.h"
#include "library/VXLibraryUtils.h"
#include "library/VXLibraryViewController.h"
#include "platform/Localizer.h"
#include "platform/UserDefaults.h"

namespace {

// Column menu item tags.
enum ColumnMenuTag { kAutoSize = 1, kAutoSizeAll = 2, kHide = 3, kColumnItem = 4 };

// Process-wide column state: the last width map read and the column the menu was opened on.
QVariantMap gWidthCache;
// Holds -1 until a menu opens. The menu checks treat indices below 2 as the fixed status and
// number columns.
int gMenuColumnIndex = -1;

}  // namespace

VXLibraryColumns::VXLibraryColumns(VXLibraryViewController &library) : lib_(library) {}

void VXLibraryColumns::attach() {
  MyTableHeaderView *header = lib_.header_;
  connect(header, &QHeaderView::sectionMoved, this, [this] { headerSectionMoved(); });
  connect(header, &QHeaderView::sectionResized, this,
          [this](int logical, int, int newSize) { headerSectionResized(logical, newSize); });
  // setUpTableColumns and refreshColumeWidthCache read widths from gWidthCache, so it is loaded
  // before any of them can run.
  reloadWidthCache();
  header->setActionDelegate(
      [this](MyTableHeaderView *h, int column) { return menuForTableHeaderView(h, column); });
  buildColumnMenu();
}

// Both results are discarded; the calls only make the catalog do its setup now rather than at
// first use.
void VXLibraryColumns::initializeCategory() {
  VXColumnCatalog::entries();
  VXColumnCatalog::numberedColumns();
}

// Only the first element decides. For example, a stored ["3", "7"] parses as a number, so it is
// the old format. A stored ["Title"] does not parse, so it is not.
bool VXLibraryColumns::isOldVersion(const QVariantList &columns) {
  if (columns.isEmpty()) return false;
  const QVariant &first = columns.first();
  switch (first.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    case QMetaType::QString: {
      // The settings file keeps list elements as text, so stored numbers come back as
      // digits; no column identifier is a number.
      bool ok = false;
      first.toString().trimmed().toLongLong(&ok);
      return ok;
    }
    default:
      return false;
  }
}

// Numeric entries map through numberedColumns. Non-numeric entries and numbers with no identifier
// are dropped. A Double such as 3.7 truncates to 3.
QStringList VXLibraryColumns::translateColumnsToNew(const QVariantList &columns) {
  QStringList out;
  for (const QVariant &v : columns) {
    bool ok = false;
    const qlonglong n = v.metaType().id() == QMetaType::QString
                            ? v.toString().trimmed().toLongLong(&ok)
                            : qlonglong(v.toDouble(&ok));
    if (!ok) continue;
    const QString id = VXColumnCatalog::numberedColumns().value(int(n));
    if (!id.isEmpty()) out.append(id);
  }
  return out;
}

// Any stored type other than a string or a list yields an empty list. A list in the old format is
// translated and written back, so the migration happens once. In a list in the new format,
// non-string elements are dropped.
QStringList VXLibraryColumns::getColumnsFromUserdefaults() {
  UserDefaults &defaults = UserDefaults::standard();
  const QVariant stored = defaults.objectForKey(VXLibraryViewController::CustomColumnsDefKey);
  QVariantList list;
  switch (stored.metaType().id()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
      list = stored.toList();
      break;
    case QMetaType::QString:  // the settings file reads a one-element list as its element
      if (!stored.toString().isEmpty()) list = {stored};
      break;
    default:
      return {};
  }
  if (isOldVersion(list)) {
    const QStringList translated = translateColumnsToNew(list);
    defaults.setObject(translated, VXLibraryViewController::CustomColumnsDefKey);
    defaults.synchronize();
    return translated;
  }
  QStringList out;
  for (const QVariant &v : list)
    if (v.metaType().id() == QMetaType::QString) out.append(v.toString());
  return out;
}

QVariantMap VXLibraryColumns::widthCache() {
  return gWidthCache;
}

void VXLibraryColumns::reloadWidthCache() {
  gWidthCache = UserDefaults::standard().dictionaryForKey(
      VXLibraryViewController::CustomColumnsWidthCacheKey);
}

int VXLibraryColumns::menuColumnIndex() {
  return gMenuColumnIndex;
}

bool VXLibraryColumns::isDefaultTagColums() {
  return getColumnsFromUserdefaults() == VXColumnCatalog::defaultColumns();
}

void VXLibraryColumns::setUpTableColumnsWithStartUp() {
  // The table is created with the default columns; only their widths may differ.
  if (isDefaultTagColums())
    refreshColumeWidthCache();
  else
    setUpTableColumns();
}

// Identifiers are listed in visual order, as the user sees the columns.
QStringList VXLibraryColumns::tableColumnIdentifiers() const {
  QStringList out;
  for (int v = 0; v < lib_.header_->count(); ++v)
    out.append(lib_.model_->columnIdentifier(lib_.header_->logicalIndex(v)));
  return out;
}

int VXLibraryColumns::tableColumnWidth(const QString &identifier) const {
  const int logical = lib_.model_->columnOf(identifier);
  // Returns -1 when the identifier is not among the model's columns.
  return logical < 0 ? -1 : lib_.header_->sectionSize(logical);
}

void VXLibraryColumns::setTableColumnWidth(const QString &identifier, int width) {
  const int logical = lib_.model_->columnOf(identifier);
  if (logical >= 0) lib_.header_->resizeSection(logical, width);
}

void VXLibraryColumns::moveTableColumn(int fromIndex, int toIndex) {
  lib_.header_->moveSection(fromIndex, toIndex);
}

// Builds the list as status, number, then each stored column. Unknown, repeated and untitled
// identifiers are skipped. A column takes its cached width if that width is usable, otherwise its
// default width. The selection is read before setColumns and restored after it, with selection
// notifications suppressed in between.
void VXLibraryColumns::setUpTableColumns() {
  ++settingColumns_;
  // The fixed columns keep their current widths. A -1 from a missing column is raised to 16 by
  // applyColumnWidth.
  const int statusWidth = tableColumnWidth(VXColumnCatalog::StatusColumn);
  const int numberWidth = tableColumnWidth(VXColumnCatalog::NumberColumn);
  QStringList columns{VXColumnCatalog::StatusColumn, VXColumnCatalog::NumberColumn};
  QList<int> widths{statusWidth, numberWidth};
  for (const QString &id : getColumnsFromUserdefaults()) {
    const VXColumnEntry *entry = VXColumnCatalog::entry(id);
    if (!entry || columns.contains(id)) continue;
    if (entry->localizedTitle().isEmpty()) {
      qCDebug(lcLibrary, "invalid title : %s", qUtf8Printable(id));
      continue;
    }
    const double cached = gWidthCache.value(id).toDouble();
    columns.append(id);
    widths.append(VXColumnCatalog::isUsableCachedWidth(cached) ? int(cached) : entry->defaultWidth);
  }
  const QList<int> selection = lib_.selectedRows();
  ++lib_.suppressSelectionNotify_;
  lib_.header_->setSortIndicatorShown(false);
  lib_.model_->setColumns(columns);
  // A new model layout starts in model order.
  for (int v = 0; v < lib_.header_->count(); ++v) {
    const int logical = lib_.header_->logicalIndex(v);
    // Moving the section at visual index of logical v to visual v puts logical v at position v, so
    // the columns end in model order.
    if (logical != v) lib_.header_->moveSection(lib_.header_->visualIndex(v), v);
  }
  for (int c = 0; c < columns.size(); ++c) applyColumnWidth(c, widths[c]);
  lib_.selectRows(selection);
  --lib_.suppressSelectionNotify_;
  --settingColumns_;
  if (lib_.model_->rowCount() == 0) lib_.reloadData();
}

// Logical 0 and 1 are the status and number columns, which may shrink to 16. Every column is
// capped at kMaxWidth. For example, a width of 0 becomes kMinWidth on a tag column and 16 on the
// status column.
void VXLibraryColumns::applyColumnWidth(int logical, int width) {
  const bool fixed = logical < 2;
  const int min = fixed ? 16 : VXColumnCatalog::kMinWidth;
  lib_.header_->resizeSection(logical, std::clamp(width, min, VXColumnCatalog::kMaxWidth));
}

// Applies cached widths to the existing columns without rebuilding them. A column with no usable
// cached width keeps its size.
void VXLibraryColumns::refreshColumeWidthCache() {
  if (gWidthCache.isEmpty()) return;
  ++settingColumns_;
  for (int c = 0; c < lib_.model_->columnCount(); ++c) {
    const double cached = gWidthCache.value(lib_.model_->columnIdentifier(c)).toDouble();
    if (VXColumnCatalog::isUsableCachedWidth(cached)) applyColumnWidth(c, int(cached));
  }
  --settingColumns_;
}

// Stores every column's width, fixed ones included, keyed by identifier. It then rereads the cache
// so that gWidthCache equals what was stored.
void VXLibraryColumns::recordTableColumnSize() {
  QVariantMap map;
  for (int c = 0; c < lib_.model_->columnCount(); ++c)
    map.insert(lib_.model_->columnIdentifier(c), lib_.header_->sectionSize(c));
  UserDefaults &defaults = UserDefaults::standard();
  defaults.setObject(map, VXLibraryViewController::CustomColumnsWidthCacheKey);
  defaults.synchronize();
  reloadWidthCache();
}

void VXLibraryColumns::headerSectionResized(int logical, int newSize) {
  if (settingColumns_ > 0) return;
  // Tag columns keep a minimum the shared header setting cannot express.
  if (logical >= 2 && newSize < VXColumnCatalog::kMinWidth) {
    // The resize below emits sectionResized again. The raised counter makes that call return at
    // once.
    ++settingColumns_;
    lib_.header_->resizeSection(logical, VXColumnCatalog::kMinWidth);
    --settingColumns_;
  }
  // Each user resize writes and synchronizes the whole width map.
  recordTableColumnSize();
}

void VXLibraryColumns::headerSectionMoved() {
  if (settingColumns_ > 0) return;
  // The status light and the row number stay in front.
  const int status =
      lib_.header_->visualIndex(lib_.model_->columnOf(VXColumnCatalog::StatusColumn));
  const int number =
      lib_.header_->visualIndex(lib_.model_->columnOf(VXColumnCatalog::NumberColumn));
  // Suppose the user drags status to visual 3. Status moves back to 0, then the number column's
  // visual index is read again, because the first move can shift it.
  if (status != 0 || number != 1) {
    ++settingColumns_;
    lib_.header_->moveSection(status, 0);
    lib_.header_->moveSection(
        lib_.header_->visualIndex(lib_.model_->columnOf(VXColumnCatalog::NumberColumn)), 1);
    --settingColumns_;
  }
  // After the fixed columns are restored, the new order of the tag columns is stored.
  resetColsWithColDragged();
}

void VXLibraryColumns::resetColsWithColDragged() {
  QStringList ids = tableColumnIdentifiers();
  ids.removeAll(VXColumnCatalog::StatusColumn);
  ids.removeAll(VXColumnCatalog::NumberColumn);
  resetTableColumnsWithNewCols(ids);
}

// Returns false when the list is unchanged, and callers then skip the rebuild.
bool VXLibraryColumns::resetTableColumnsWithNewCols(const QStringList &columns) {
  if (columns == getColumnsFromUserdefaults()) return false;
  UserDefaults &defaults = UserDefaults::standard();
  defaults.setObject(columns, VXLibraryViewController::CustomColumnsDefKey);
  defaults.synchronize();
  return true;
}

void VXLibraryColumns::hideColumnWithIdentifier(const QString &identifier) {
  QStringList columns = getColumnsFromUserdefaults();
  // An identifier that is not shown leaves everything untouched.
  if (columns.removeAll(identifier) == 0) return;
  if (resetTableColumnsWithNewCols(columns)) setUpTableColumns();
}

// The menu holds the two auto-size items, a separator, every catalog column sorted by localized
// title, a separator, then Hide. The menuTag property tells validateMenuItem each action's role.
void VXLibraryColumns::buildColumnMenu() {
  columnMenu_ = new QMenu(&lib_);
  QFont f = columnMenu_->font();
  f.setPointSize(13);
  columnMenu_->setFont(f);
  auto add = [this](const QString &title, int tag) {
    QAction *a = columnMenu_->addAction(title);
    a->setProperty("menuTag", tag);
    return a;
  };
  connect(add(Localizer::tr(QStringLiteral("Auto Size Column")), kAutoSize), &QAction::triggered,
          this, &VXLibraryColumns::autoSizeColumn);
  connect(add(Localizer::tr(QStringLiteral("Auto Size All Columns")), kAutoSizeAll),
          &QAction::triggered, this, &VXLibraryColumns::autoSizeAllColumns);
  columnMenu_->addSeparator();
  QList<const VXColumnEntry *> sorted;
  for (const auto &e : VXColumnCatalog::entries()) sorted.append(&e);
  // The stable sort keeps catalog order among equal titles.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const VXColumnEntry *a, const VXColumnEntry *b) {
                     return QString::compare(a->localizedTitle(), b->localizedTitle()) < 0;
                   });
  for (const VXColumnEntry *e : sorted) {
    QAction *a = add(e->localizedTitle(), kColumnItem);
    a->setData(e->identifier);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, a] { columnItemClicked(a); });
  }
  columnMenu_->addSeparator();
  connect(add(Localizer::tr(QStringLiteral("Hide Column")), kHide), &QAction::triggered, this,
          &VXLibraryColumns::hideColumn);
  // State is refreshed on every show, including a popup from popUpMenuForButton.
  connect(columnMenu_, &QMenu::aboutToShow, this, [this] { menuWillOpen(columnMenu_); });
}

// Matches an action's stored identifier or its text against the translated key. The first match in
// menu order wins.
QAction *VXLibraryColumns::columnMenuItem(const QString &identifierOrTitleKey) const {
  for (QAction *a : columnMenu_->actions()) {
    if (a->isSeparator()) continue;
    if (a->data().toString() == identifierOrTitleKey ||
        a->text() == Localizer::tr(identifierOrTitleKey))
      return a;
  }
  return nullptr;
}

QMenu *VXLibraryColumns::menuForTableHeaderView(MyTableHeaderView *, int columnIndex) {
  gMenuColumnIndex = columnIndex;
  menuWillOpen(columnMenu_);
  return columnMenu_;
}

void VXLibraryColumns::popUpMenuForButton(QWidget *button, bool exec) {
  // The button treats the menu as opened on the last column. With stored size n, the header count
  // is n+2, so columnItemClicked inserts at min(n, n) = n, which appends.
  gMenuColumnIndex = lib_.header_->count() - 1;
  menuWillOpen(columnMenu_);
  if (exec && button) columnMenu_->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void VXLibraryColumns::menuWillOpen(QMenu *menu) {
  // Menus other than the column menu are left untouched.
  if (menu != columnMenu_) return;
  const QStringList chosen = getColumnsFromUserdefaults();
  for (QAction *a : columnMenu_->actions()) {
    if (a->isSeparator()) continue;
    if (a->property("menuTag").toInt() == kColumnItem)
      a->setChecked(chosen.contains(a->data().toString()));
    a->setEnabled(validateMenuItem(a));
  }
}

bool VXLibraryColumns::validateMenuItem(QAction *item) const {
  // An action with no tag stays enabled.
  if (!item || item->property("menuTag").isNull()) return true;
  const bool hasFiles = !lib_.filteredItems().isEmpty();
  switch (item->property("menuTag").toInt()) {
    case kAutoSize:
      // Auto size works only on a tag column (visual index 2 or more) and only when files are
      // listed.
      return gMenuColumnIndex >= 2 && hasFiles;
    case kAutoSizeAll:
      return hasFiles;
    case kHide:
      return gMenuColumnIndex >= 2;
    default:
      return true;
  }
}

QString VXLibraryColumns::getSelectedColumn() const {
  // Turns the visual menu index into an identifier. Returns empty when the index is out of range.
  if (gMenuColumnIndex < 0 || gMenuColumnIndex >= lib_.header_->count()) return {};
  return lib_.model_->columnIdentifier(lib_.header_->logicalIndex(gMenuColumnIndex));
}

void VXLibraryColumns::columnItemClicked(QAction *item) {
  if (!item) return;
  const QString id = item->data().toString();
  QStringList columns = getColumnsFromUserdefaults();
  // The check mark shows membership; decide from the list, not from the toggled action.
  if (columns.contains(id)) {
    hideColumnWithIdentifier(id);
    return;
  }
  // Visual index v (2 or more) is stored-list index v-2, so v-1 inserts right after the clicked
  // column. For example, a menu opened at visual 4 inserts at 3. A menu opened on the fixed
  // columns inserts first.
  const int at = gMenuColumnIndex < 2 ? 0 : std::min(gMenuColumnIndex - 1, int(columns.size()));
  columns.insert(at, id);
  if (resetTableColumnsWithNewCols(columns)) setUpTableColumns();
}

void VXLibraryColumns::hideColumn() {
  if (gMenuColumnIndex < 0 || gMenuColumnIndex >= lib_.header_->count()) return;
  hideColumnWithIdentifier(getSelectedColumn());
}

void VXLibraryColumns::autoSizeColumn() {
  if (gMenuColumnIndex < 0 || gMenuColumnIndex >= lib_.header_->count()) return;
  resizeToFitContents(gMenuColumnIndex);
}

void VXLibraryColumns::autoSizeAllColumns() {
  // Starts at 2, skipping status and number.
  for (int v = 2; v < lib_.header_->count(); ++v) resizeToFitContents(v);
}

// The status column gets the icon width plus 8, or 0 with no files. Other columns get the widest
// non-empty text plus padding. applyColumnWidth then clamps the result. No guard is raised here,
// so the resize is recorded as if the user made it.
void VXLibraryColumns::resizeToFitContents(int columnIndex) {
  if (columnIndex < 0 || columnIndex >= lib_.header_->count()) return;
  const int logical = lib_.header_->logicalIndex(columnIndex);
  const QString id = lib_.model_->columnIdentifier(logical);
  const QMKAudioFileList &list = lib_.filteredItems();
  int width = 0;
  if (id == VXColumnCatalog::StatusColumn) {
    width = list.isEmpty() ? 0 : lib_.tableView_->iconSize().width() + 8;
  } else {
    const QFontMetrics fm(lib_.tableView_->font());
    // Cell padding of the default delegate: a margin on each side.
    const int padding =
        2 * (lib_.tableView_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    for (int row = 0; row < list.size(); ++row) {
      const QString text = VXLibraryUtils::getObjectValue(*list[row], id, row);
      if (!text.isEmpty()) width = std::max(width, fm.horizontalAdvance(text) + padding);
    }
  }
  applyColumnWidth(logical, width);
}

void VXLibraryColumns::columsDidChanged() {
  // Rebuilds the columns fully from the stored list.
  setUpTableColumns();
}
