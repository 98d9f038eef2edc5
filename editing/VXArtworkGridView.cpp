/*
 * A QListView in icon mode, laid out as wrapping cells of one size, whose drag, drop and Delete
 * handling turns into calls on four std::function hooks its owner sets. Dragging out hands the
 * selected rows, ascending, to writeItems before a QDrag starts. A drop from this view becomes
 * moveItems with the row from dropRow; a drop from elsewhere carrying URLs becomes dropFiles with
 * the local paths. With a hook unset, drag-out, reorder and drop do nothing, and Delete falls to
 * the default key handling.
 */
#include "editing/VXArtworkGridView.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

VXArtworkGridView::VXArtworkGridView(QWidget *parent) : QListView(parent) {
  setViewMode(QListView::IconMode);
  // Positions come from the list order; moves change the order, not free positions.
  setMovement(QListView::Static);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // Drags arrive at the viewport, and a scroll area leaves the drag events that reach
  // itself unhandled: without this a drop would pass the grid by.
  viewport()->setAcceptDrops(true);
  setDropIndicatorShown(true);
  setSpacing(6);
  // Starts at the model's default side of 120.
  setZoom(120);
}

void VXArtworkGridView::setZoom(int side) {
  setIconSize(QSize(side, side));
  // Each cell is 12 px wider and taller than the icon: side 120 gives 132×132 cells.
  setGridSize(QSize(side + 12, side + 12));
}

QList<int> VXArtworkGridView::selectedRows() const {
  QList<int> rows;
  if (!selectionModel()) return rows;
  // Sorting and removing duplicates gives the ascending distinct rows the hooks expect.
  for (const QModelIndex &index : selectionModel()->selectedIndexes()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int VXArtworkGridView::dropRow(const QPoint &pos) const {
  const QModelIndex index = indexAt(pos);
  // A drop on empty space goes after the last item; with no model the row is 0.
  if (!index.isValid()) return model() ? model()->rowCount() : 0;
  const QRect rect = visualRect(index);
  // Example: an item in row 3 spanning x 0 to 131 has its centre at 65; a drop at x 100 gives 4, a
  // drop at x 30 gives 3.
  return pos.x() > rect.center().x() ? index.row() + 1 : index.row();
}

void VXArtworkGridView::startDrag(Qt::DropActions) {
  const QList<int> rows = selectedRows();
  if (rows.isEmpty() || !writeItems) return;
  auto *mime = new QMimeData;
  // Nothing was written, so no QDrag takes the data and it is deleted here.
  if (writeItems(rows, mime) <= 0) {
    delete mime;
    return;
  }
  auto *drag = new QDrag(this);
  drag->setMimeData(mime);
  const QPixmap icon =
      model()->data(model()->index(rows.first(), 0), Qt::DecorationRole).value<QPixmap>();
  if (!icon.isNull()) drag->setPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio));
  // Copy is the default, so a drag out to another application leaves the pictures in place.
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

bool VXArtworkGridView::acceptDrag(QDropEvent *event) {
  // A drag that started in this view is a reorder, never a copy.
  if (event->source() == this) {
    event->setDropAction(Qt::MoveAction);  // reordering
    event->accept();
    return true;
  }
  // An outside drag is accepted only when it carries URLs; non-local URLs are filtered at the
  // drop.
  if (event->mimeData()->hasUrls()) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
  }
  event->ignore();
  return false;
}

void VXArtworkGridView::dragEnterEvent(QDragEnterEvent *event) {
  acceptDrag(event);
}

void VXArtworkGridView::dragMoveEvent(QDragMoveEvent *event) {
  acceptDrag(event);
}

void VXArtworkGridView::dropEvent(QDropEvent *event) {
  // Checked again so the drop action is set before the hooks run.
  if (!acceptDrag(event)) return;
  if (event->source() == this) {
    // The current selection is moved.
    if (moveItems) moveItems(selectedRows(), dropRow(event->position().toPoint()));
    return;
  }
  QStringList paths;
  // Non-local URLs are skipped, so dropFiles can receive an empty list.
  for (const QUrl &url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (dropFiles) dropFiles(paths);
}

void VXArtworkGridView::keyPressEvent(QKeyEvent *event) {
  // Delete or Backspace removes only when rows are selected and the hook is set; otherwise the key
  // goes to QListView.
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && removeItems) {
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty()) {
      removeItems(rows);
      return;
    }
  }
  QListView::keyPressEvent(event);
}
