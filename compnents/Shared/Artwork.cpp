/*
 * Holds a picture in one of three forms: encoded bytes, decoded pixels, or a loader that fetches
 * the bytes on demand. All copies of a picture share one Private. Bytes and pixels are filled in
 * lazily under that Private's mutex, and releaseCache can drop them again, except for data that
 * cannot be fetched again. encoded() returns the original bytes when they already have the
 * requested format; otherwise it encodes the pixels and caches the result for each format.
 */
#include "compnents/Shared/Artwork.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <mutex>

#include "compnents/Shared/GifEncoder.h"
#include "compnents/Shared/GlobalFun.h"

namespace {

// Qt's own spelling of a format, so "jpg" originals match a "jpeg" request.
QByteArray canonicalFormat(QByteArray format) {
  // The name is lowered before mapping, so "JPG" becomes "jpeg" and "TIF" becomes "tiff".
  format = format.toLower();
  if (format == "jpg") return "jpeg";
  if (format == "tif") return "tiff";
  return format;
}

// Type names are matched exactly: only all-lower or all-upper spellings are known.
QByteArray formatForTypeName(const QString &typeName) {
  static const QHash<QString, QByteArray> table = {
      {QStringLiteral("tif"), "tiff"},    {QStringLiteral("tiff"), "tiff"},
      {QStringLiteral("TIF"), "tiff"},    {QStringLiteral("TIFF"), "tiff"},
      {QStringLiteral("bmp"), "bmp"},     {QStringLiteral("BMP"), "bmp"},
      {QStringLiteral("gif"), "gif"},     {QStringLiteral("GIF"), "gif"},
      {QStringLiteral("jpg"), "jpeg"},    {QStringLiteral("jpeg"), "jpeg"},
      {QStringLiteral("JPG"), "jpeg"},    {QStringLiteral("JPEG"), "jpeg"},
      {QStringLiteral("jpg2000"), "jp2"}, {QStringLiteral("jpeg2000"), "jp2"},
      {QStringLiteral("JPG2000"), "jp2"}, {QStringLiteral("JPEG2000"), "jp2"},
      {QStringLiteral("png"), "png"},     {QStringLiteral("PNG"), "png"},
  };
  // A name missing from the table, such as "Png", gives an empty format, and encoded() then
  // returns nothing.
  return table.value(typeName);
}

bool qtCanWrite(const QByteArray &format) {
  // The list is queried once, on first use, and kept for the rest of the process.
  static const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
  return writable.contains(format);
}

bool canWrite(const QByteArray &format) {
  // gif always counts as writable, because encodeGif covers it when Qt has no GIF writer.
  return format == "gif" || qtCanWrite(format);
}

QByteArray encodePixels(const QImage &pixels, const QByteArray &format) {
  // A straight 8-bit RGBA copy, so every encoder sees the same, fully specified bitmap.
  const QImage bitmap = pixels.convertToFormat(QImage::Format_ARGB32);
  if (bitmap.isNull()) return {};
  if (format == "gif" && !qtCanWrite(format)) return encodeGif(bitmap);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // A failed write returns empty, which encoded() does not cache.
  if (!writer.write(bitmap)) return {};
  return out;
}

}  // namespace

// Shared by every copy of one Artwork. The members that are filled in lazily are read and written
// only with mutex held, and the helpers ending in Locked expect the caller to hold it.
struct Artwork::Private {
  std::mutex mutex;
  QByteArray format;  // canonical; empty for pixels-only pictures
  QSize size;
  Loader loader;            // set when the bytes live elsewhere
  QByteArray bytes;         // original bytes, given or fetched
  qint64 byteCount = -1;    // their length as the source told, -1 when not told
  bool ownsBytes = false;   // the bytes were given and cannot be fetched again
  QImage pixels;            // decoded or given
  bool pixelsOnly = false;  // made from pixels: nothing to decode from
  QHash<QByteArray, QByteArray> encodedCache;

  // Pixels-only pictures have no original bytes; given bytes or a loader do count as original.
  bool hasOriginal() const { return ownsBytes || bool(loader); }

  QByteArray originalBytesLocked() {
    // The loader runs only while bytes is empty. An empty result is kept as empty, so the next
    // call runs the loader again.
    if (!bytes.isEmpty() || !loader) return bytes;
    bytes = loader();
    return bytes;
  }

  QImage decodeLocked() {
    const QByteArray raw = originalBytesLocked();
    if (raw.isEmpty()) return {};
    // An empty format lets Qt work out the format from the data itself.
    return QImage::fromData(raw, format.isEmpty() ? nullptr : format.constData());
  }
};

Artwork::Artwork() = default;

Artwork Artwork::fromData(const QByteArray &bytes) {
  if (bytes.isEmpty()) return {};
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer);
  // Data that no installed reader recognises gives a null Artwork, so a null result means "not a
  // picture" to callers.
  if (!reader.canRead()) return {};
  const QByteArray format = canonicalFormat(reader.format());
  QSize size = reader.size();
  if (format.isEmpty()) return {};
  if (!size.isValid()) {
    // Some codecs cannot tell the size from the header alone; decode once to learn it.
    const QImage probe = QImage::fromData(bytes, format.constData());
    if (probe.isNull()) return {};
    size = probe.size();
  }
  Artwork art;
  art.d_ = std::make_shared<Private>();
  art.d_->format = format;
  art.d_->size = size;
  art.d_->bytes = bytes;
  // ownsBytes keeps these bytes through releaseCache, because they cannot be fetched again.
  art.d_->ownsBytes = true;
  return art;
}

Artwork Artwork::fromImage(const QImage &image) {
  if (image.isNull()) return {};
  Artwork art;
  art.d_ = std::make_shared<Private>();
  art.d_->size = image.size();
  art.d_->pixels = image;
  art.d_->pixelsOnly = true;
  return art;
}

Artwork Artwork::fromSource(const QByteArray &format, const QSize &size, Loader loader,
                            qint64 byteCount) {
  // A null loader gives a null Artwork. format, size and byteCount are taken as the source tells
  // them, without fetching anything.
  if (!loader) return {};
  Artwork art;
  art.d_ = std::make_shared<Private>();
  art.d_->format = canonicalFormat(format);
  art.d_->size = size;
  art.d_->loader = std::move(loader);
  art.d_->byteCount = byteCount;
  return art;
}

bool Artwork::isNull() const {
  return !d_;
}

QByteArray Artwork::format() const {
  return d_ ? d_->format : QByteArray();
}

QSize Artwork::size() const {
  return d_ ? d_->size : QSize();
}

QByteArray Artwork::data() const {
  if (!d_) return {};
  std::lock_guard lock(d_->mutex);
  return d_->originalBytesLocked();
}

QImage Artwork::image() const {
  if (!d_) return {};
  std::lock_guard lock(d_->mutex);
  // Pixels-only pictures already hold their pixels. Any other picture decodes once and keeps the
  // result until releaseCache; a failed decode stays null and is tried again on the next call.
  if (d_->pixels.isNull() && !d_->pixelsOnly) d_->pixels = d_->decodeLocked();
  return d_->pixels;
}

bool Artwork::hasOriginalData() const {
  return d_ && d_->hasOriginal();
}

qint64 Artwork::byteCount() const {
  if (!d_) return 0;
  std::lock_guard lock(d_->mutex);
  // While the bytes are not loaded, the length the source reported is used without fetching. Once
  // the bytes are loaded, their real size wins.
  if (d_->byteCount >= 0 && d_->bytes.isEmpty()) return d_->byteCount;
  return d_->originalBytesLocked().size();
}

Artwork Artwork::scaled(const QSize &maxSize) const {
  if (!d_) return {};
  const QSize fitted = GlobalFun::getSizeWithOrigin(size(), maxSize);
  // When fitting leaves the size unchanged, the same shared picture is returned and nothing is
  // decoded.
  if (fitted == size()) return *this;
  const QImage pixels = image();
  if (pixels.isNull()) return {};
  return fromImage(pixels.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QByteArray Artwork::encoded(const QString &typeName) const {
  if (!d_) return {};
  const QByteArray format = formatForTypeName(typeName);
  if (format.isEmpty() || !canWrite(format)) return {};

  std::lock_guard lock(d_->mutex);
  // A picture whose original is already in the asked format is returned byte for byte, with no
  // re-encode; for example, a JPEG asked for as "JPG".
  if (d_->hasOriginal() && d_->format == format) {
    const QByteArray original = d_->originalBytesLocked();
    if (!original.isEmpty()) return original;
  }
  const auto cached = d_->encodedCache.constFind(format);
  if (cached != d_->encodedCache.constEnd()) return *cached;

  // Decode without caching: a save encodes many pictures it never shows.
  const QImage pixels = d_->pixels.isNull() ? d_->decodeLocked() : d_->pixels;
  if (pixels.isNull()) return {};
  const QByteArray out = encodePixels(pixels, format);
  // Only successful encodes are cached, so a failed format is tried again on the next request.
  if (!out.isEmpty()) d_->encodedCache.insert(format, out);
  return out;
}

void Artwork::releaseCache() const {
  if (!d_) return;
  std::lock_guard lock(d_->mutex);
  // Pixels-only pictures keep their pixels, since those are the only copy.
  if (d_->pixelsOnly) return;
  d_->pixels = QImage();
  d_->encodedCache.clear();
  // Given bytes are kept; only bytes a loader can fetch again are dropped.
  if (d_->loader) d_->bytes.clear();
}
