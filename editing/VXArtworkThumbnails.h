#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <functional>
#include <memory>

#include "compnents/Shared/Artwork.h"

// Small pictures of artwork for the panes. A thumbnail is decoded straight at its small size
// from the picture's bytes (JPEG decodes at a fraction of its size) and the picture's own
// caches are let go afterwards, so walking through a big library holds no full-size pixels.
// Work runs on one background thread, so showing a file with a large cover never stalls
// the window; a request whose ticket has expired (the pane moved on) is skipped unstarted.
class VXArtworkThumbnails {
 public:
  // Expires when its last copy goes; a pane holds one per file shown.
  using Ticket = std::shared_ptr<const int>;
  static Ticket newTicket() { return std::make_shared<const int>(0); }

  // Pixels of art fitted within box (never enlarged); null when art does not decode.
  static QImage make(const Artwork &art, const QSize &box);

  // make() on the background thread; done runs on the main thread, only while context
  // lives and ticket has not expired.
  static void request(QObject *context, const Ticket &ticket, const Artwork &art, const QSize &box,
                      std::function<void(const QImage &)> done);

  // Waits until every request made so far has been handled (tests and benchmarks).
  static void waitForIdle();
  // How many thumbnails make() has made (tests and benchmarks).
  static quint64 madeCount();
};
