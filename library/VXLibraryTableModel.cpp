/*
 * Shows a list of audio file pointers, owned elsewhere, as a table whose columns are identifiers.
 * Cell text comes from VXLibraryUtils and status lights from VXStatusImages. rows_ records how
 * many rows the view has been told about. After the list changes, reload, refreshAll and
 * insertRowsOf use it to choose between a data change, an insert notice or a full reset. Drag and
 * drop go through three callbacks that the controller sets; the model itself only encodes dragged
 * rows and normalises the drop row.
 */
#include "library/VXLibraryTableModel.h"

#include <QMimeData>

#include "library/VXColumnCatalog.h"
#include "library/VXLibraryUtils.h"
#include "library/VXStatusImages.h"
#include "platform/Localizer.h"

const QString VXLibraryTableModel::TableSortDragType = QStringLiteral("TableSortDragType");

VXLibraryTableModel::VXLibraryTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void VXLibraryTableModel::setList(const QMKAudioFileList *list) {
  beginResetModel();
  list_ = list;
  // rows_ is resynchronised inside every reset, since that is when the view reads rowCount again.
  rows_ = list_ ? int(list_->size()) : 0;
  endResetModel();
}

void VXLibraryTableModel::setColumns(const QStringList &identifiers) {
  beginResetModel();
  columns_ = identifiers;
  rows_ = list_ ? int(list_->size()) : 0;
  endResetModel();
}

void VXLibraryTableModel::reload() {
  // With the same row count only the values are refreshed, and the view keeps its selection and
  // scroll position. A different count needs a reset.
  if (rowCountMatchesList()) {
    refreshAll();
    return;
  }
  beginResetModel();
  rows_ = list_ ? int(list_->size()) : 0;
  endResetModel();
}

bool VXLibraryTableModel::rowCountMatchesList() const {
  return rows_ == (list_ ? int(list_->size()) : 0);
}

void VXLibraryTableModel::refreshAll() {
  // Skipped when there are no rows or no columns, since index(-1, ...) would be invalid.
  if (rows_ > 0 && !columns_.isEmpty())
    emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
}

void VXLibraryTableModel::insertRowsOf(int first, int count, const std::function<void()> &mutate) {
  // Falls back to running mutate and resetting when count is not positive, when rows_ already
  // disagrees with the list, or when first lies outside 0..rows_.
  if (count <= 0 || !rowCountMatchesList() || first < 0 || first > rows_) {
    mutate();
    reload();
    return;
  }
  // With rows_ at 10, first 10 and count 3, rows 10-12 are announced before mutate adds them.
  beginInsertRows(QModelIndex(), first, first + count - 1);
  mutate();
  rows_ += count;
  endInsertRows();
  // If mutate changed the list by a number other than count, the view is reset to match it.
  if (!rowCountMatchesList()) reload();
}

void VXLibraryTableModel::setPlayingFile(const QMKAudioFile *file) {
  // Compares by pointer identity. Only the status column's decoration is repainted.
  if (playing_ == file) return;
  playing_ = file;
  const int status = columnOf(VXColumnCatalog::StatusColumn);
  if (rows_ > 0 && status >= 0)
    emit dataChanged(index(0, status), index(rows_ - 1, status), {Qt::DecorationRole});
}

int VXLibraryTableModel::shownStatus(const QMKAudioFile &file) {
  // A file that could not be read carries the warning light until the user edits it.
  if (file.readFailed() && file.status() != QMKAudioFile::Modified) return QMKAudioFile::Missing;
  return file.status();
}

QString VXLibraryTableModel::statusToolTip(const QMKAudioFile &file) {
  // A read error is given as the reason only when shownStatus turns the light into the warning
  // light. Modified and Missing files get their own status text.
  if (file.readFailed() && file.status() != QMKAudioFile::Modified &&
      file.status() != QMKAudioFile::Missing)
    return Localizer::trFormat(QStringLiteral("Could not be read: %@"), file.readError().message);
  switch (file.status()) {
    case QMKAudioFile::AsOnDisk:
      return Localizer::tr(QStringLiteral("Tags as on disk"));
    case QMKAudioFile::Modified:
      return Localizer::tr(QStringLiteral("Modified, not saved yet"));
    case QMKAudioFile::Missing:
      return Localizer::tr(QStringLiteral("File not found"));
    case QMKAudioFile::SaveFailed:
      return Localizer::tr(QStringLiteral("Saving failed: the file on disk is unchanged"));
    default:
      return {};
  }
}

int VXLibraryTableModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : rows_;
}

int VXLibraryTableModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant VXLibraryTableModel::data(const QModelIndex &index, int role) const {
  // The row is checked against both the list size and rows_, because the list can change before
  // the view hears of it.
  if (!list_ || !index.isValid() || index.row() >= list_->size() || index.row() >= rows_) return {};
  const QMKAudioFile *file = list_->at(index.row()).get();
  if (!file) return {};
  const QString &id = columns_.at(index.column());
  const bool isStatus = id == VXColumnCatalog::StatusColumn;
  switch (role) {
    case Qt::DisplayRole:
      if (isStatus) return {};
      // The row is passed along for the Number column's counter.
      return VXLibraryUtils::getObjectValue(*file, id, index.row());
    case Qt::ToolTipRole:
      if (isStatus) return statusToolTip(*file);
      return VXLibraryUtils::getObjectValue(*file, id, index.row());
    case Qt::DecorationRole:
      if (!isStatus) return {};
      // The playing file gets the playing variant of its light.
      return VXStatusImages::imageForStatus(shownStatus(*file), file == playing_);
    case Qt::TextAlignmentRole:
      if (isStatus) return int(Qt::AlignCenter);
      // Number cells are right-aligned; other text cells keep the view's default alignment.
      if (id == VXColumnCatalog::NumberColumn) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default:
      return {};
  }
}

QVariant VXLibraryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The vertical header gets no labels.
  if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return {};
  const QString &id = columns_.at(section);
  if (role == Qt::DisplayRole) {
    if (id == VXColumnCatalog::StatusColumn) return QString();
    if (id == VXColumnCatalog::NumberColumn) return QStringLiteral("#");
    const VXColumnEntry *e = VXColumnCatalog::entry(id);
    return e ? e->localizedTitle() : id;
  }
  // UserRole returns the column identifier for a section.
  if (role == Qt::UserRole) return id;
  return {};
}

Qt::ItemFlags VXLibraryTableModel::flags(const QModelIndex &index) const {
  // Rows are never drop targets: files go between rows.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList VXLibraryTableModel::mimeTypes() const {
  return {TableSortDragType, QStringLiteral("text/uri-list")};
}

QMimeData *VXLibraryTableModel::mimeData(const QModelIndexList &indexes) const {
  QList<int> rows;
  for (const QModelIndex &i : indexes)
    if (i.isValid() && !rows.contains(i.row())) rows.append(i.row());
  std::sort(rows.begin(), rows.end());
  // The controller records the dragged rows through onDragRows.
  if (onDragRows) onDragRows(rows);
  QByteArray bytes;
  // The payload is the row numbers joined by spaces: indexes on rows 5, 2 and 5 give "2 5".
  for (int r : rows) bytes += QByteArray::number(r) + ' ';
  auto *data = new QMimeData;
  data->setData(TableSortDragType, bytes.trimmed());
  return data;
}

bool VXLibraryTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                          const QModelIndex &parent) const {
  // Drops onto a row are refused, and without canAcceptDrop nothing is accepted.
  if (parent.isValid() || !data) return false;
  return canAcceptDrop ? canAcceptDrop(data) : false;
}

bool VXLibraryTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                       int column, const QModelIndex &parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  // A drop below the last row (or on empty space) goes after it.
  if (row < 0 || row > rows_) row = rows_;
  // acceptDrop always receives a row in 0..rows_.
  return acceptDrop ? acceptDrop(data, row) : false;
}

Qt::DropActions VXLibraryTableModel::supportedDropActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

// Drags started in the table only move rows.
Qt::DropActions VXLibraryTableModel::supportedDragActions() const {
  return Qt::MoveAction;
}
