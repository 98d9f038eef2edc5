#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QPixmap>
#include <QSet>

#include "editing/MyImageObject.h"
#include "editing/VXArtworkThumbnails.h"

// The artwork grid's items: the pane's picture list, drawn as thumbnails that are made on
// the background thread when the view first asks for one (only visible items are asked
// for) and kept only while the same file is shown.
class VXArtworkGridModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit VXArtworkGridModel(const QList<MyImageObject> *items, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

  // The list changed in place (added, removed, moved items): thumbnails made so far stay.
  void reload();
  // Another file is shown: every thumbnail and pending request goes.
  void resetForFile();
  // Side of the square thumbnails are fitted into; a new side makes them again.
  void setThumbnailSide(int side);
  int thumbnailSide() const { return side_; }
  // Thumbnails held now (for tests and benchmarks).
  int cachedThumbnailCount() const { return cache_.count(); }
  qint64 cachedThumbnailBytes() const;

 signals:
  void thumbnailArrived(int row);

 private:
  void dropThumbnails();

  const QList<MyImageObject> *items_;
  int side_ = 120;
  VXArtworkThumbnails::Ticket ticket_ = VXArtworkThumbnails::newTicket();
  // Cost: bytes of pixels. Bounded, so even a file with hundreds of pictures scrolled through
  // holds a few screens of thumbnails at most.
  mutable QCache<QString, QPixmap> cache_;
  mutable QSet<QString> pending_;
};
