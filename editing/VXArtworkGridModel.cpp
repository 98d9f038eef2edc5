/*
 * Serves the pane's picture list to a list view, asking VXArtworkThumbnails for each row's
 * thumbnail the first time the view wants its decoration, and keeping finished thumbnails in a
 * cost-bounded cache keyed by image identifier. While a request is in flight, pending_ holds its
 * identifier so repaints queue no duplicates. The callback caches the pixmap and signals the row
 * so the view repaints it. A new side or a new file clears cache and pending set and replaces the
 * ticket, so results of older requests are skipped.
 */
#include "editing/VXArtworkGridModel.h"

namespace {

// Cost is counted in pixel bytes: a 32-bit 120×120 thumbnail costs 57,601, so about 436 of them
// fit in these 24 MiB.
constexpr qint64 kCacheBytes = 24 * 1024 * 1024;

}  // namespace

VXArtworkGridModel::VXArtworkGridModel(const QList<MyImageObject> *items, QObject *parent)
    : QAbstractListModel(parent), items_(items) {
  cache_.setMaxCost(kCacheBytes);
}

int VXArtworkGridModel::rowCount(const QModelIndex &parent) const {
  // A flat list: only the invisible root has rows.
  return parent.isValid() ? 0 : int(items_->size());
}

Qt::ItemFlags VXArtworkGridModel::flags(const QModelIndex &index) const {
  // The empty area of the grid accepts drops, so files can be dropped past the last item.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QVariant VXArtworkGridModel::data(const QModelIndex &index, int role) const {
  // The row check covers a view asking for a row the list no longer has before reload() was
  // called.
  if (!index.isValid() || index.row() >= items_->size()) return {};
  const MyImageObject &item = items_->at(index.row());
  switch (role) {
    case Qt::DecorationRole: {
      const QString id = item.imageIdentifier();
      if (const QPixmap *pixmap = cache_.object(id)) return *pixmap;
      // One request per identifier while it is in flight.
      if (!pending_.contains(id)) {
        pending_.insert(id);
        // data() is const, but the callback runs later on the main thread and must change the
        // cache and pending set.
        auto *self = const_cast<VXArtworkGridModel *>(this);
        // The side is captured now; the callback drops a thumbnail made for a side the view no
        // longer uses.
        const int side = side_;
        VXArtworkThumbnails::request(
            self, ticket_, item.image(), QSize(side, side), [self, id, side](const QImage &image) {
              self->pending_.remove(id);
              if (side != self->side_) return;
              auto *pixmap = new QPixmap(QPixmap::fromImage(image));
              // The extra byte keeps the cost above zero even for an empty image.
              const qint64 cost = qint64(image.sizeInBytes()) + 1;
              self->cache_.insert(id, pixmap, cost);
              // Only the first row holding this identifier is signalled.
              for (int row = 0; row < self->items_->size(); ++row) {
                if (self->items_->at(row).imageIdentifier() != id) continue;
                const QModelIndex changed = self->index(row);
                emit self->dataChanged(changed, changed, {Qt::DecorationRole});
                emit self->thumbnailArrived(row);
                break;
              }
            });
      }
      // Until the thumbnail comes, an empty square keeps the grid's layout.
      QPixmap blank(side_, side_);
      blank.fill(Qt::transparent);
      return blank;
    }
    case Qt::ToolTipRole: {
      const QSize size = item.image().size();
      return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
    }
    default:
      return {};
  }
}

void VXArtworkGridModel::reload() {
  // An empty reset makes the view re-read every row; the cache survives because it is keyed by
  // identifier, not by row.
  beginResetModel();
  endResetModel();
}

void VXArtworkGridModel::dropThumbnails() {
  cache_.clear();
  // Clearing pending_ lets every row ask again.
  pending_.clear();
  ticket_ = VXArtworkThumbnails::newTicket();  // requests in flight are dropped unstarted
}

void VXArtworkGridModel::resetForFile() {
  beginResetModel();
  dropThumbnails();
  endResetModel();
}

void VXArtworkGridModel::setThumbnailSide(int side) {
  // The same side or a non-positive one changes nothing.
  if (side == side_ || side <= 0) return;
  side_ = side;
  dropThumbnails();
  // Every row's decoration is signalled, so visible rows request thumbnails at the new side.
  if (!items_->isEmpty())
    emit dataChanged(index(0), index(int(items_->size()) - 1), {Qt::DecorationRole});
}

qint64 VXArtworkGridModel::cachedThumbnailBytes() const {
  return cache_.totalCost();
}
