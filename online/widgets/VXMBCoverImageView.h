#pragma once

#include <QLabel>

#include "compnents/Shared/Artwork.h"
#include "platform/HttpClient.h"

// The MusicBrainz window's cover: shows a placeholder until a picture loaded from an
// address replaces it. Loading a new address (or clearing) drops the load before it, so
// a late picture never lands on the next file's lookup.
class VXMBCoverImageView : public QLabel {
  Q_OBJECT
 public:
  explicit VXMBCoverImageView(QWidget *parent = nullptr);
  ~VXMBCoverImageView() override;

  void loadURL(const QString &address);
  void showPlaceholder();
  bool isPlaceholder() const { return picture_.isNull(); }
  // The picture shown, with the bytes it was loaded from.
  const Artwork &picture() const { return picture_; }
  bool isLoading() const { return pending_ != nullptr; }

 signals:
  void loaded(bool ok);

 private:
  Artwork picture_;
  HttpRequestHandlePtr pending_;
};
