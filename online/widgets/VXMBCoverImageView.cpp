/*
 * Shows a downloaded picture in a label, or a "No Artwork" placeholder. showPlaceholder cancels
 * any load and clears picture_. loadURL always starts from the placeholder and replaces it only
 * when the answer decodes to an image, then emits loaded with the result. picture_ stays null
 * until then, which is what isPlaceholder reports.
 */
#include "online/widgets/VXMBCoverImageView.h"

#include <QImage>
#include <QPixmap>

#include "online/VXOnlineSettings.h"

VXMBCoverImageView::VXMBCoverImageView(QWidget *parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  setMinimumSize(160, 160);
  setFrameShape(QFrame::StyledPanel);
  showPlaceholder();
}

VXMBCoverImageView::~VXMBCoverImageView() {
  if (pending_) pending_->cancel();
}

void VXMBCoverImageView::showPlaceholder() {
  if (pending_) pending_->cancel();
  pending_.reset();
  picture_ = Artwork();
  setPixmap(QPixmap());
  setText(tr("No Artwork"));
}

void VXMBCoverImageView::loadURL(const QString &address) {
  // Starting from the placeholder means a failed or empty load leaves it showing; an empty address
  // starts no request and emits no signal.
  showPlaceholder();
  if (address.isEmpty()) return;
  HttpRequest r;
  r.url = HttpClient::upgradedToHttps(QUrl(address), VXOnlineSettings::secureHosts());
  r.maxBytes = HttpRequest::kImageCap;
  r.headers.append(qMakePair(QByteArray("User-Agent"), VXOnlineSettings::userAgent()));
  pending_ = HttpClient::shared().get(r, this, [this](const HttpResponse &answer) {
    // Cleared before the signal, so isLoading() is already false for whoever handles loaded.
    pending_.reset();
    const Artwork art = answer.ok() ? Artwork::fromData(answer.body) : Artwork();
    const QImage image = art.isNull() ? QImage() : art.image();
    if (image.isNull()) {
      emit loaded(false);
      return;
    }
    picture_ = art;
    setText(QString());
    // Scaled once, to the label's size when the answer arrives; picture_ keeps the full Artwork
    // for saving.
    setPixmap(
        QPixmap::fromImage(image).scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    emit loaded(true);
  });
}
