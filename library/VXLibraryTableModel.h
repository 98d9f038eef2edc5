#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

#include "tagmodel/QMKAudioFile.h"

using QMKAudioFileList = QList<QMKAudioFilePtr>;

// The library table's model: a view onto the controller's current list. It copies nothing
// per row; data() computes only the cells the view asks for, so a library of 100,000 files
// costs no more to show than a screenful.
class VXLibraryTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Pasteboard type of rows dragged inside the table.
  static const QString TableSortDragType;

  explicit VXLibraryTableModel(QObject *parent = nullptr);

  // The list shown (not owned; must outlive the model or be replaced first).
  void setList(const QMKAudioFileList *list);
  const QMKAudioFileList *list() const { return list_; }

  // Column identifiers in model order ("Status", "Number", then tag columns).
  void setColumns(const QStringList &identifiers);
  const QStringList &columns() const { return columns_; }
  QString columnIdentifier(int column) const { return columns_.value(column); }
  int columnOf(const QString &identifier) const { return columns_.indexOf(identifier); }

  // The table learns of changes to the list through these.
  void reload();  // rows may have changed in any way
  bool rowCountMatchesList() const;
  void refreshAll();  // same rows, values may have changed
  void insertRowsOf(int first, int count, const std::function<void()> &mutate);

  // The light a file's row shows: its status, or the warning light (missing) for a file
  // that could not be read; and the light's tool tip, which says why.
  static int shownStatus(const QMKAudioFile &file);
  static QString statusToolTip(const QMKAudioFile &file);

  // The file whose status shows the playing variant.
  void setPlayingFile(const QMKAudioFile *file);

  // Drag and drop are decided by the controller.
  std::function<void(const QList<int> &rows)> onDragRows;
  std::function<bool(const QMimeData *data)> canAcceptDrop;
  std::function<bool(const QMimeData *data, int row)> acceptDrop;

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

  QStringList mimeTypes() const override;
  QMimeData *mimeData(const QModelIndexList &indexes) const override;
  bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                       const QModelIndex &parent) const override;
  bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                    const QModelIndex &parent) override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;

 private:
  const QMKAudioFileList *list_ = nullptr;
  QStringList columns_;
  int rows_ = 0;  // rows the view has been told about
  const QMKAudioFile *playing_ = nullptr;
};
