#pragma once

#include <QLabel>

#include "tagmodel/QMKFieldDictionary.h"
#include "editing/VXArtworkThumbnails.h"

// The cover beside the editor's fields: the first picture of the file shown, scaled on
// the background thread, and only once the view is on screen (a walk through the library
// on another tab makes no thumbnails here).
class VXCoverThumbnailView : public QLabel {
  Q_OBJECT
 public:
  static constexpr int kSide = 128;

  explicit VXCoverThumbnailView(QWidget *parent = nullptr);

  // Shows the first picture of images (null or empty: no picture).
  void showCover(const QMKArtworkList *images);
  bool hasCover() const { return !pixmap().isNull(); }

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void requestIfShown();

  Artwork pending_;
  VXArtworkThumbnails::Ticket ticket_;
};
