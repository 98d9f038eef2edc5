#pragma once

#include <QListView>
#include <functional>

class QMimeData;

// The artwork grid: thumbnails in rows that wrap. Dragging inside it reorders, dragging out
// hands over picture files, dropping image files adds them, Delete removes. The pane
// answers each of those through the hooks below.
class VXArtworkGridView : public QListView {
  Q_OBJECT
 public:
  explicit VXArtworkGridView(QWidget *parent = nullptr);

  // Rows dragged out, ascending: fills the drag's data; answers how many items it holds.
  std::function<int(const QList<int> &rows, QMimeData *mime)> writeItems;
  // Rows moved inside the grid to a destination row (before the item there).
  std::function<bool(const QList<int> &rows, int destination)> moveItems;
  // Files dropped from elsewhere.
  std::function<bool(const QStringList &paths)> dropFiles;
  // Rows the user asked to delete.
  std::function<void(const QList<int> &rows)> removeItems;

  QList<int> selectedRows() const;
  // The destination row of a drop at pos: before the item under it, or after it when pos
  // is on its trailing half; after the last item when pos is on no item.
  int dropRow(const QPoint &pos) const;
  void setZoom(int side);

 protected:
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  bool acceptDrag(QDropEvent *event);
};
