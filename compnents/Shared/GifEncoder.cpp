#include "compnents/Shared/GifEncoder.h"

#include <QList>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

void putWord(QByteArray &out, int v) {
  out.append(char(v & 0xff));
  out.append(char((v >> 8) & 0xff));
}

// Packs variable-width codes least significant bit first into 255-byte sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(QByteArray &out) : out_(out) {}
  void put(int code, int width) {
    acc_ |= quint32(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      byte(char(acc_ & 0xff));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  void finish() {
    if (bits_ > 0) byte(char(acc_ & 0xff));
    flushBlock();
    out_.append('\0');
  }

 private:
  void byte(char c) {
    block_.append(c);
    if (block_.size() == 255) flushBlock();
  }
  void flushBlock() {
    if (block_.isEmpty()) return;
    out_.append(char(block_.size()));
    out_.append(block_);
    block_.clear();
  }
  QByteArray &out_;
  QByteArray block_;
  quint32 acc_ = 0;
  int bits_ = 0;
};

void compress(const uchar *pixels, qsizetype count, int minCodeSize, QByteArray &out) {
  const int clear = 1 << minCodeSize, end = clear + 1;
  int next = end + 1, width = minCodeSize + 1;
  std::unordered_map<quint32, int> table;
  CodeWriter writer(out);
  writer.put(clear, width);
  int prefix = pixels[0];
  for (qsizetype i = 1; i < count; ++i) {
    const int k = pixels[i];
    const quint32 key = (quint32(prefix) << 8) | quint32(k);
    const auto hit = table.find(key);
    if (hit != table.end()) {
      prefix = hit->second;
      continue;
    }
    writer.put(prefix, width);
    if (next < 4096) {
      table.emplace(key, next++);
      if (next > (1 << width) && width < 12) ++width;
    } else {
      writer.put(clear, width);
      table.clear();
      next = end + 1;
      width = minCodeSize + 1;
    }
    prefix = k;
  }
  writer.put(prefix, width);
  writer.put(end, width);
  writer.finish();
}

int squaredDistance(QRgb a, QRgb b) {
  const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

QByteArray encodeGif(const QImage &image) {
  if (image.isNull()) return {};
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  const int w = argb.width(), h = argb.height();
  if (w > 0xffff || h > 0xffff) return {};

  QImage indexed = argb.convertToFormat(QImage::Format_RGB32)
                       .convertToFormat(QImage::Format_Indexed8, Qt::ColorOnly);
  if (indexed.isNull()) return {};
  QList<QRgb> palette = indexed.colorTable();
  if (palette.isEmpty()) return {};

  bool anyTransparent = false;
  for (int y = 0; y < h && !anyTransparent; ++y) {
    const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
    for (int x = 0; x < w; ++x)
      if (qAlpha(line[x]) < 128) {
        anyTransparent = true;
        break;
      }
  }

  int transparent = -1;
  if (anyTransparent) {
    if (palette.size() < 256) {
      transparent = int(palette.size());
      palette.append(0);
    } else {
      // Free the least used entry by folding it into its nearest neighbour.
      std::vector<qint64> uses(256, 0);
      for (int y = 0; y < h; ++y) {
        const uchar *line = indexed.constScanLine(y);
        for (int x = 0; x < w; ++x) ++uses[line[x]];
      }
      int least = 0;
      for (int i = 1; i < 256; ++i)
        if (uses[i] < uses[least]) least = i;
      int nearest = least == 0 ? 1 : 0, best = std::numeric_limits<int>::max();
      for (int i = 0; i < 256; ++i) {
        if (i == least) continue;
        const int d = squaredDistance(palette[i], palette[least]);
        if (d < best) best = d, nearest = i;
      }
      for (int y = 0; y < h; ++y) {
        uchar *line = indexed.scanLine(y);
        for (int x = 0; x < w; ++x)
          if (line[x] == least) line[x] = uchar(nearest);
      }
      transparent = least;
    }
  }

  std::vector<uchar> pixels(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    const uchar *line = indexed.constScanLine(y);
    const QRgb *alpha = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
    for (int x = 0; x < w; ++x)
      pixels[size_t(y) * w + x] = qAlpha(alpha[x]) < 128 ? uchar(transparent) : line[x];
  }

  int tableBits = 1;
  while ((1 << tableBits) < palette.size()) ++tableBits;

  QByteArray out("GIF89a");
  putWord(out, w);
  putWord(out, h);
  out.append(char(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
  out.append('\0');  // background colour index
  out.append('\0');  // square pixels
  for (int i = 0; i < (1 << tableBits); ++i) {
    const QRgb c = i < palette.size() ? palette[i] : 0;
    out.append(char(qRed(c)));
    out.append(char(qGreen(c)));
    out.append(char(qBlue(c)));
  }
  if (transparent >= 0) {
    out.append("\x21\xf9\x04\x01", 4);
    putWord(out, 0);
    out.append(char(transparent));
    out.append('\0');
  }
  out.append(',');
  putWord(out, 0);
  putWord(out, 0);
  putWord(out, w);
  putWord(out, h);
  out.append('\0');

  const int minCodeSize = std::max(2, tableBits);
  out.append(char(minCodeSize));
  compress(pixels.data(), qsizetype(pixels.size()), minCodeSize, out);
  out.append(';');
  return out;
}
