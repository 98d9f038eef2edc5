#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>
#include <memory>

// One picture of a file's artwork, as a cheap-to-copy value (copies share state).
//
// A picture read from a file keeps the exact bytes it was stored as and their format, and
// knows its nominal size from the image header, so listing 100,000 files decodes no
// pixels. Bytes may even stay on disk: a picture made with fromSource() fetches them
// through its loader when first needed. A picture made from pixels (new, scaled or
// edited) has no original bytes and is encoded once when written.
class Artwork {
 public:
  using Loader = std::function<QByteArray()>;

  Artwork();  // the null picture

  // Nothing (a null picture) when the bytes are not an image Qt can read; only the
  // header is examined.
  static Artwork fromData(const QByteArray &bytes);
  static Artwork fromImage(const QImage &image);
  // Bytes of a known format and size that stay where they are until asked for; byteCount,
  // when known (not negative), is how many there are.
  static Artwork fromSource(const QByteArray &format, const QSize &size, Loader loader,
                            qint64 byteCount = -1);

  bool isNull() const;
  // Lower-case Qt format name of the original bytes ("jpeg", "png", "gif", "bmp",
  // "tiff", ...); empty for a picture made from pixels.
  QByteArray format() const;
  QSize size() const;
  // The original bytes (fetched on demand); empty for a picture made from pixels or when
  // the loader fails.
  QByteArray data() const;
  // Decoded pixels, cached after the first call; null when decoding fails.
  QImage image() const;
  bool hasOriginalData() const;
  // How many original bytes there are: without fetching them when the source told, so a
  // listing of many files reads no picture twice; 0 for a picture made from pixels.
  qint64 byteCount() const;

  // A copy fitted within maxSize, keeping the aspect ratio and never enlarged.
  Artwork scaled(const QSize &maxSize) const;

  // Encodes by type name: "tif"/"tiff"/"TIF"/"TIFF", "bmp"/"BMP", "gif"/"GIF",
  // "jpg"/"jpeg"/"JPG"/"JPEG", "png"/"PNG" (and the JPEG 2000 names when Qt has a
  // writer for it). Empty for any other name or when encoding fails. A picture that
  // still carries its original bytes in the requested format returns those bytes
  // unchanged, so saving a file again never re-compresses its artwork.
  QByteArray encoded(const QString &typeName) const;

  // Drops fetched bytes and decoded pixels of a picture that can fetch them again.
  void releaseCache() const;

  // Same picture (shared state), for list bookkeeping.
  bool operator==(const Artwork &other) const { return d_ == other.d_; }

 private:
  struct Private;
  std::shared_ptr<Private> d_;
};
