/*
 * Lists the file's two custom tag dictionaries, plain text and web link, in a four-column table.
 * Tags are edited through a separate input window that calls back through the
 * VXInputCustomTagDelegate methods. Rows are backed by the parallel lists aryKeys_ (row
 * identifiers) and aryValues_, which reloadDataAndTable rebuilds from the file, so a row index is
 * valid only until the next reload. dicChecks_ keeps each row's apply-to-all box by identifier; it
 * is emptied when a file is shown and kept across the reloads after an add or a removal. Every
 * change goes into the file's dictionary at once and marks the file Modified; this pane does not
 * override serializeToAudioItem.
 */
#include "editing/VXCustomTagsViewCtl.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "editing/VXCustomTagKeyRules.h"
#include "editing/VXEditorHost.h"
#include "platform/Localizer.h"

namespace {

// Reads the type digit of a row identifier: "1_WWW" gives 1 and "0_MOOD" gives 0.
int typeOf(const QString &rowId) {
  return rowId.left(1).toInt();
}

// Drops only the two-character prefix, so a key that itself holds '_' comes back whole: "0_MY_KEY"
// gives "MY_KEY".
QString keyOf(const QString &rowId) {
  return rowId.mid(2);
}

}  // namespace

QString VXCustomTagsViewCtl::columnIdentifier(int column) {
  switch (column) {
    case KeyColumn:
      return QStringLiteral("tagkey");
    case ValueColumn:
      return QStringLiteral("tagvalue");
    case TypeColumn:
      return QStringLiteral("tagtype");
    default:
      // Any column past TypeColumn, including one out of range, maps to "tagcheck".
      return QStringLiteral("tagcheck");
  }
}

QString VXCustomTagsViewCtl::rowIdentifier(int type, const QString &key) {
  return (type == 0 ? QStringLiteral("0_") : QStringLiteral("1_")) + key;
}

VXCustomTagsViewCtl::VXCustomTagsViewCtl(QWidget *parent) : VXBaseTabItemViewCtl(parent) {
  tableView_ = new QTableWidget(0, 4, this);
  tableView_->setObjectName(QStringLiteral("customTagsTable"));
  tableView_->setHorizontalHeaderLabels(
      {Localizer::tr(QStringLiteral("Key")), Localizer::tr(QStringLiteral("Value")),
       Localizer::tr(QStringLiteral("Type")), Localizer::tr(QStringLiteral("Apply to all"))});
  tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tableView_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells are never edited in place; values change only through the input window. The check column
  // still toggles because its items are user-checkable.
  tableView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tableView_->verticalHeader()->hide();
  tableView_->horizontalHeader()->setSectionResizeMode(ValueColumn, QHeaderView::Stretch);
  tableView_->horizontalHeader()->setSectionResizeMode(KeyColumn, QHeaderView::ResizeToContents);
  tableView_->horizontalHeader()->setSectionResizeMode(TypeColumn, QHeaderView::ResizeToContents);
  tableView_->horizontalHeader()->setSectionResizeMode(CheckColumn, QHeaderView::ResizeToContents);
  connect(tableView_, &QTableWidget::itemChanged, this, &VXCustomTagsViewCtl::onItemChanged);
  connect(tableView_, &QTableWidget::itemDoubleClicked, this,
          &VXCustomTagsViewCtl::tableDoubleClicked);
  connect(tableView_, &QTableWidget::itemSelectionChanged, this,
          &VXCustomTagsViewCtl::tableViewSelectionDidChange);

  btnAddTag_ = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")),
                               Localizer::tr(QStringLiteral("Add Tag...")), this);
  btnRemoveTag_ = new QPushButton(QIcon::fromTheme(QStringLiteral("list-remove")),
                                  Localizer::tr(QStringLiteral("Remove Tag")), this);
  connect(btnAddTag_, &QPushButton::clicked, this, [this] { segmentDown(0); });
  connect(btnRemoveTag_, &QPushButton::clicked, this, [this] { segmentDown(1); });

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnAddTag_);
  buttons->addWidget(btnRemoveTag_);
  buttons->addStretch(1);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(tableView_, 1);
  layout->addLayout(buttons);
  // Runs once with no file, so the buttons and the table start disabled.
  refreshViewCtl();
}

VXCustomTagsViewCtl::~VXCustomTagsViewCtl() {
  // The input window is a top-level child; it must not call back while this goes.
  delete inputCtl_;
  inputCtl_ = nullptr;
}

// --- showing a file ---

void VXCustomTagsViewCtl::flushWithAudioItem(const QMKAudioFilePtr &file) {
  VXBaseTabItemViewCtl::flushWithAudioItem(file);
  refreshViewCtl();
}

void VXCustomTagsViewCtl::refreshViewCtl() {
  // Boxes belong to the file shown; clearing them before the reload draws every box unticked.
  dicChecks_.clear();
  reloadDataAndTable();
  flushBtnStatus();
  // The input belongs to the file it was opened for.
  if (isInputShown() && !audioFile()) inputDidCancel();
}

void VXCustomTagsViewCtl::reloadDataAndTable() {
  aryKeys_.clear();
  aryValues_.clear();
  const QMKAudioFilePtr file = audioFile();
  if (file) {
    // An emptied tag is deleted from the file at the next save; it is no longer listed.
    const QMKCustomTags *dics[2] = {&file->dicCustomTags(), &file->dicURLCustomTags()};
    for (int type = 0; type < 2; ++type) {
      QStringList keys = dics[type]->keys();
      // With keys "b", "A" and "c", the rows list "A", "b", "c", because upper-case letters sort
      // before lower-case ones.
      std::sort(keys.begin(), keys.end());  // plain, case-sensitive order
      for (const QString &key : keys) {
        const QString value = dics[type]->value(key);
        if (value.isEmpty()) continue;
        aryKeys_ << rowIdentifier(type, key);
        aryValues_ << value;
      }
    }
  }
  // Set while the rows are built, so onItemChanged ignores any itemChanged signal the filling
  // causes and neither records a state nor shows the tip.
  filling_ = true;
  // clearContents deletes the old items and setRowCount sizes the table to the rows kept. Table
  // row i therefore always matches aryKeys_ and aryValues_ at i.
  tableView_->clearContents();
  tableView_->setRowCount(int(aryKeys_.size()));
  for (int row = 0; row < aryKeys_.size(); ++row) {
    const QString &id = aryKeys_.at(row);
    tableView_->setItem(row, KeyColumn, new QTableWidgetItem(keyOf(id)));
    tableView_->setItem(row, ValueColumn, new QTableWidgetItem(aryValues_.at(row)));
    tableView_->setItem(
        row, TypeColumn,
        new QTableWidgetItem(Localizer::tr(typeOf(id) == 0 ? QStringLiteral("Normal Text")
                                                           : QStringLiteral("Web Url"))));
    auto *check = new QTableWidgetItem;
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // After a reload in the same file, a row keeps its box state through its identifier.
    check->setCheckState(dicChecks_.value(id) ? Qt::Checked : Qt::Unchecked);
    tableView_->setItem(row, CheckColumn, check);
  }
  filling_ = false;
}

void VXCustomTagsViewCtl::flushBtnStatus() {
  // Adding needs a shown file and a host list that holds files. Removing needs only a selected
  // row. The whole table is disabled while there is no host or its list is empty.
  const bool listed = mainCtl() && !mainCtl()->filteredItems().isEmpty();
  btnAddTag_->setEnabled(listed && audioFile());
  btnRemoveTag_->setEnabled(selectedRow() >= 0);
  tableView_->setEnabled(listed);
}

int VXCustomTagsViewCtl::selectedRow() const {
  const QList<QTableWidgetItem *> items = tableView_->selectedItems();
  if (items.isEmpty()) return -1;
  const int row = items.first()->row();
  // Selection is single, so the first selected item gives the row. A row outside aryKeys_ counts
  // as no selection (-1).
  return row >= 0 && row < aryKeys_.size() ? row : -1;
}

// --- apply to all ---

void VXCustomTagsViewCtl::onItemChanged(QTableWidgetItem *item) {
  // Only check-column changes outside a fill are recorded. They are keyed by the row's identifier
  // rather than its index, so a reload that reorders rows does not move a tick.
  if (filling_ || !item || item->column() != CheckColumn) return;
  if (item->row() < 0 || item->row() >= aryKeys_.size()) return;
  const bool on = item->checkState() == Qt::Checked;
  dicChecks_.insert(aryKeys_.at(item->row()), on);
  if (on) showSaveAllTip();
}

void VXCustomTagsViewCtl::setRowChecked(int row, bool on) {
  // setCheckState emits itemChanged, so onItemChanged records the state and may show the tip, just
  // as it does for a click.
  if (QTableWidgetItem *item = tableView_->item(row, CheckColumn))
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

VXApplyAllItems VXCustomTagsViewCtl::getApplyAllItems() {
  VXApplyAllItems items;
  const QMKAudioFilePtr file = audioFile();
  if (!file) return items;
  // Unticked boxes stay in dicChecks_ as false and are skipped here. Each value is read from the
  // file at this moment, "" if the key is gone. QMap iterates in identifier order, so the records
  // come in key order.
  for (auto it = dicChecks_.cbegin(); it != dicChecks_.cend(); ++it)
    if (it.value() && typeOf(it.key()) == 0)
      items << VXApplyAllItem::text(
          keyOf(it.key()), file->dicCustomTags().value(keyOf(it.key()), QStringLiteral("")));
  return items;
}

VXApplyAllItems VXCustomTagsViewCtl::getURLCusApplyAllItems() {
  VXApplyAllItems items;
  const QMKAudioFilePtr file = audioFile();
  if (!file) return items;
  for (auto it = dicChecks_.cbegin(); it != dicChecks_.cend(); ++it)
    if (it.value() && typeOf(it.key()) != 0)
      items << VXApplyAllItem::text(
          keyOf(it.key()), file->dicURLCustomTags().value(keyOf(it.key()), QStringLiteral("")));
  return items;
}

// --- actions ---

void VXCustomTagsViewCtl::segmentDown(int segment) {
  if (segment == 0)
    addTagClicked();
  else
    removeTagClicked();
}

bool VXCustomTagsViewCtl::isInputShown() const {
  return inputCtl_ && inputCtl_->isVisible();
}

void VXCustomTagsViewCtl::preOpenInputPopOver() {
  if (!inputCtl_) inputCtl_ = new VXInputCustomTagViewCtl(this, this);
  // An open window is hidden first, so the show that follows places and raises it afresh beside
  // its new anchor.
  if (inputCtl_->isVisible()) inputCtl_->hide();
}

void VXCustomTagsViewCtl::showInputNextTo(QWidget *anchor, const QRect &area) {
  // Uses global coordinates because the input window is top-level: 8 pixels right of the area's
  // right edge, level with its top.
  const QPoint at = anchor->mapToGlobal(QPoint(area.right() + 8, area.top()));
  inputCtl_->move(at);
  inputCtl_->show();
  inputCtl_->raise();
  inputCtl_->activateWindow();
}

void VXCustomTagsViewCtl::addTagClicked() {
  if (!audioFile()) return;
  preOpenInputPopOver();
  inputCtl_->setTagKey(QString(), QString());
  inputCtl_->setTagKeyEditable(true);
  inputCtl_->lblTagKey()->setFocus();
  showInputNextTo(btnAddTag_, btnAddTag_->rect());
}

void VXCustomTagsViewCtl::removeTagClicked() {
  const QMKAudioFilePtr file = audioFile();
  const int row = selectedRow();
  if (!file || row < 0) return;
  // Copied rather than referenced, because the reload below replaces aryKeys_.
  const QString id = aryKeys_.at(row);
  QMKCustomTags &dic = typeOf(id) == 0 ? file->dicCustomTags() : file->dicURLCustomTags();
  // An empty value is what the writers delete.
  dic.insert(keyOf(id), QStringLiteral(""));
  // The box goes too, so a removed tag cannot be applied to all files.
  dicChecks_.remove(id);
  file->setStatus(QMKAudioFile::Modified);
  // An open input may still show the removed row, so it is closed.
  if (isInputShown()) inputDidCancel();
  reloadDataAndTable();
  flushBtnStatus();
}

void VXCustomTagsViewCtl::flushInputCtl() {
  if (!inputCtl_) return;
  const int row = selectedRow();
  // With no selection the window is emptied and its type is left as it was.
  if (row < 0) {
    inputCtl_->setTagKey(QString(), QString());
    return;
  }
  const QString &id = aryKeys_.at(row);
  inputCtl_->setTagKey(keyOf(id), aryValues_.at(row));
  inputCtl_->setTagType(typeOf(id));
}

void VXCustomTagsViewCtl::tableDoubleClicked() {
  const int row = selectedRow();
  if (row < 0) return;
  preOpenInputPopOver();
  flushInputCtl();
  // The key of an existing row is fixed, so finishing the window writes under that same key.
  inputCtl_->setTagKeyEditable(false);
  inputCtl_->txtViewValue()->setFocus();
  // Anchored beside the row's key cell, in viewport coordinates.
  showInputNextTo(tableView_->viewport(), tableView_->visualItemRect(tableView_->item(row, 0)));
}

void VXCustomTagsViewCtl::tableViewSelectionDidChange() {
  flushBtnStatus();
  // While the input is closed, only the buttons follow the selection. While it is open, it is
  // refilled for the new row and moved beside it without being raised again; losing the selection
  // closes it.
  if (!isInputShown()) return;
  const int row = selectedRow();
  if (row >= 0) {
    flushInputCtl();
    inputCtl_->setTagKeyEditable(false);
    const QRect r = tableView_->visualItemRect(tableView_->item(row, 0));
    inputCtl_->move(tableView_->viewport()->mapToGlobal(QPoint(r.right() + 8, r.top())));
  } else {
    inputDidCancel();
  }
}

void VXCustomTagsViewCtl::inputCtlDidFinish(const QString &key, const QString &value, int type) {
  const QMKAudioFilePtr file = audioFile();
  if (!file) return;
  QMKCustomTags &dic = type == 0 ? file->dicCustomTags() : file->dicURLCustomTags();
  // In a FLAC file that holds "MOOD", finishing "mood" updates "MOOD" rather than adding a second
  // tag. If several spellings match, the last one found wins.
  QString stored = key;
  // Where keys ignore case, a key already there under another spelling is the same tag.
  if (VXCustomTagKeyRules::keysIgnoreCase(*file))
    for (const QString &existing : dic.keys())
      if (existing.compare(key, Qt::CaseInsensitive) == 0) stored = existing;
  dic.insert(stored, value);
  file->setStatus(QMKAudioFile::Modified);
  // The reload picks up the new or changed row. dicChecks_ is kept, so the row's box keeps its
  // state.
  reloadDataAndTable();
  flushBtnStatus();
  inputDidCancel();
}

void VXCustomTagsViewCtl::inputDidCancel() {
  // The window is only hidden, not deleted, so preOpenInputPopOver reuses it.
  if (inputCtl_) inputCtl_->hide();
}
