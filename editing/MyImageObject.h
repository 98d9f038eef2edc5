#pragma once

#include <QString>

#include "compnents/Shared/Artwork.h"

// One picture of the artwork grid: the picture and an identifier unique in the process.
class MyImageObject {
 public:
  MyImageObject() = default;
  MyImageObject(const Artwork &image, const QString &imageIdentifier)
      : image_(image), imageIdentifier_(imageIdentifier) {}

  // An item whose identifier is identifier(prefix).
  static MyImageObject imgObj(const Artwork &image, const QString &prefix) {
    return MyImageObject(image, identifier(prefix));
  }
  // "prefix_N", N counting up from 0 across the process.
  static QString identifier(const QString &prefix);

  Artwork image() const { return image_; }
  QString imageIdentifier() const { return imageIdentifier_; }
  QString imageUID() const { return imageIdentifier_; }

 private:
  Artwork image_;
  QString imageIdentifier_;
};
