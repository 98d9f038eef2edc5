/*
 * Turns one QImage into the bytes of a single-frame GIF89a file. encodeGif splits the pixels into
 * colour planes and a transparency mask. It builds an exact palette when the picture has few
 * enough colours and otherwise lets giflib quantize, then keeps back one palette slot for
 * transparency. Finally it streams the screen descriptor, a graphics control extension and the
 * indexed rows through giflib into a QByteArray, using the appendToByteArray callback.
 */
#include "compnents/Shared/GifEncoder.h"

#include <gif_lib.h>

#include <QHash>
#include <vector>

namespace {

// The output callback for giflib. UserData is the QByteArray handed to EGifOpen, and returning
// length tells giflib that every byte was taken.
int appendToByteArray(GifFileType *gif, const GifByteType *data, int length) {
  static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
  return length;
}

}  // namespace

// giflib does the LZW coding and the median-cut palette; Qt has no GIF writer.
QByteArray encodeGif(const QImage &image) {
  if (image.isNull()) return {};
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  const int width = argb.width(), height = argb.height();
  const size_t count = size_t(width) * size_t(height);

  std::vector<GifByteType> red(count), green(count), blue(count), indices(count);
  std::vector<bool> transparent(count);
  bool anyTransparent = false;
  for (int y = 0; y < height; ++y) {
    const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * size_t(width) + size_t(x);
      red[i] = GifByteType(qRed(line[x]));
      green[i] = GifByteType(qGreen(line[x]));
      blue[i] = GifByteType(qBlue(line[x]));
      // Alpha 0 to 127 counts as transparent and 128 to 255 as opaque; any partial alpha is
      // otherwise dropped.
      transparent[i] = qAlpha(line[x]) < 128;
      anyTransparent = anyTransparent || transparent[i];
    }
  }

  // A picture of few colours keeps them exactly; others go through giflib's median cut
  // (which keeps 5 bits per channel). One entry is kept back for transparency.
  const int maxColors = anyTransparent ? 255 : 256;
  std::vector<GifColorType> palette(256);
  int colorCount = 0;
  QHash<quint32, int> exact;
  // The scan stops once one colour too many appears, so a photo costs at most maxColors + 1 hash
  // entries before it is quantized. Any indices written here are then overwritten by the
  // quantizer.
  for (size_t i = 0; i < count && exact.size() <= maxColors; ++i) {
    if (transparent[i]) continue;
    const quint32 rgb = (quint32(red[i]) << 16) | (quint32(green[i]) << 8) | blue[i];
    auto it = exact.constFind(rgb);
    if (it == exact.constEnd()) {
      if (exact.size() == maxColors) {
        exact.insert(rgb, -1);  // one too many: quantize instead
        break;
      }
      palette[size_t(exact.size())] = GifColorType{red[i], green[i], blue[i]};
      it = exact.insert(rgb, int(exact.size()));
    }
    indices[i] = GifByteType(it.value());
  }
  if (exact.size() <= maxColors) {
    colorCount = std::max<int>(1, int(exact.size()));
  } else {
    // When the picture has transparency, only 128 colours are asked for, so the transparent entry
    // added below still fits within 256.
    colorCount = anyTransparent ? 128 : 256;
    if (GifQuantizeBuffer(unsigned(width), unsigned(height), &colorCount, red.data(), green.data(),
                          blue.data(), indices.data(), palette.data()) != GIF_OK)
      return {};
  }
  int transparentIndex = NO_TRANSPARENT_COLOR;
  if (anyTransparent) {
    transparentIndex = colorCount;
    // Example: a fully transparent picture has no exact colours, so colorCount starts at 1. The
    // transparent index then becomes 1 and colorCount becomes 2.
    palette[size_t(colorCount++)] = GifColorType{0, 0, 0};
    for (size_t i = 0; i < count; ++i)
      if (transparent[i]) indices[i] = GifByteType(transparentIndex);
  }
  // The colour table size must be a power of two of at least 2, so 5 colours give a table of 8.
  // The unused entries are the zero-filled tail of palette.
  int tableSize = 2;
  while (tableSize < colorCount) tableSize *= 2;

  QByteArray out;
  int error = 0;
  GifFileType *gif = EGifOpen(&out, appendToByteArray, &error);
  if (!gif) return {};
  bool ok = false;
  if (ColorMapObject *map = GifMakeMapObject(tableSize, palette.data())) {
    // GIF89a is required for the graphics control extension that carries the transparent index.
    EGifSetGifVersion(gif, true);
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
    GifByteType extension[4];
    const size_t extLen = EGifGCBToExtension(&gcb, extension);
    ok = EGifPutScreenDesc(gif, width, height, tableSize, 0, map) == GIF_OK &&
         EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extLen), extension) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y)
      ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(width), width) == GIF_OK;
    GifFreeMapObject(map);
  }
  // The handle is closed even after a failed write. out is returned only when every step
  // succeeded.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? out : QByteArray();
}
