#include "editing/VXArtworkThumbnails.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>
#include <atomic>

#include "compnents/Shared/GlobalFun.h"

namespace {

// One thread: thumbnails are small work, and the machine's other cores belong to saves
// and imports.
QThreadPool &pool() {
  static QThreadPool *p = [] {
    auto *created = new QThreadPool;
    created->setMaxThreadCount(1);
    created->setExpiryTimeout(5000);
    return created;
  }();
  return *p;
}

std::atomic<quint64> gMade{0};

}  // namespace

QImage VXArtworkThumbnails::make(const Artwork &art, const QSize &box) {
  if (art.isNull() || box.isEmpty()) return {};
  QImage out;
  if (art.hasOriginalData()) {
    QByteArray bytes = art.data();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, art.format());
    const QSize full = reader.size().isValid() ? reader.size() : art.size();
    if (full.isValid()) reader.setScaledSize(GlobalFun::getSizeWithOrigin(full, box));
    out = reader.read();
    // The bytes were fetched for this picture only; the file still has them.
    art.releaseCache();
  } else {
    const QImage pixels = art.image();
    if (!pixels.isNull())
      out = pixels.scaled(GlobalFun::getSizeWithOrigin(pixels.size(), box), Qt::KeepAspectRatio,
                          Qt::SmoothTransformation);
  }
  if (!out.isNull()) ++gMade;
  return out;
}

void VXArtworkThumbnails::request(QObject *context, const Ticket &ticket, const Artwork &art,
                                  const QSize &box, std::function<void(const QImage &)> done) {
  std::weak_ptr<const int> weak = ticket;
  QPointer<QObject> guard(context);
  pool().start([weak, guard, art, box, done = std::move(done)] {
    if (weak.expired()) return;
    const QImage image = make(art, box);
    if (weak.expired()) return;
    // Posted to the application, which outlives any pane; the guard is read on its thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, guard, image, done] {
          if (guard && !weak.expired()) done(image);
        },
        Qt::QueuedConnection);
  });
}

void VXArtworkThumbnails::waitForIdle() {
  pool().waitForDone();
}

quint64 VXArtworkThumbnails::madeCount() {
  return gMade.load();
}
