/*
 * Shows the first picture of a file as a kSide-square thumbnail and asks VXArtworkThumbnails for
 * it only while the label is visible. A picture set while hidden waits in pending_ until showEvent
 * sends the request. Each showCover takes a fresh ticket that goes with its request.
 */
#include "editing/VXCoverThumbnailView.h"

#include "platform/Localizer.h"

VXCoverThumbnailView::VXCoverThumbnailView(QWidget *parent) : QLabel(parent) {
  setFixedSize(kSide, kSide);
  setAlignment(Qt::AlignCenter);
  setFrameShape(QFrame::StyledPanel);
  setToolTip(Localizer::tr(QStringLiteral("Artwork")));
}

void VXCoverThumbnailView::showCover(const QMKArtworkList *images) {
  ticket_ = VXArtworkThumbnails::newTicket();  // a picture still coming is for another file
  clear();
  pending_ = images && !images->isEmpty() ? images->first() : Artwork();
  requestIfShown();
}

void VXCoverThumbnailView::showEvent(QShowEvent *event) {
  QLabel::showEvent(event);
  requestIfShown();
}

void VXCoverThumbnailView::requestIfShown() {
  if (pending_.isNull() || !isVisible()) return;
  const Artwork art = pending_;
  // Emptying pending_ before the request makes a later showEvent skip it, so each picture is asked
  // for once.
  pending_ = Artwork();
  VXArtworkThumbnails::request(
      this, ticket_, art, QSize(kSide, kSide),
      [this](const QImage &image) { setPixmap(QPixmap::fromImage(image)); });
}
