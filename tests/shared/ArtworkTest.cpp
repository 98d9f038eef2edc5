/*
 * Tests the Artwork value type and GlobalFun::image. It covers reading format and size from
 * encoded bytes and fetching bytes lazily from a source function. It also covers passing original
 * bytes through when the requested type matches their format, re-encoding from pixels otherwise,
 * GIF output and scaling. Helpers build a repeatable test picture, encode it through an image
 * writer, and sniff what a reader makes of bytes. Results are checked by decoding them, not by
 * comparing encoded bytes.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <atomic>
#include <thread>
#include <vector>

#include "compnents/Shared/Artwork.h"
#include "compnents/Shared/GlobalFun.h"

namespace {

// Red varies with x, green with y and blue with x XOR y, so neighbouring pixels differ and any
// lossy or palette encoding shows up as error. For example, at width 40, red is 0 at x=0 and 248
// at x=39.
QImage pattern(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x ^ y) & 0xff));
  return img;
}

// Writes into an in-memory buffer, so a failed write leaves the returned bytes empty.
QByteArray encode(const QImage &img, const char *format) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, format).write(img);
  return out;
}

// What a reader makes of bytes: their format and size, or nothing.
std::pair<QByteArray, QSize> sniff(const QByteArray &bytes) {
  // QBuffer needs a non-const array to point at, so the input is copied.
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // The format is queried before reading. When the read fails, an empty pair is returned whatever
  // format was reported.
  const QByteArray format = reader.format();
  const QImage img = reader.read();
  if (img.isNull()) return {};
  return {format, img.size()};
}

// Mean squared colour error per pixel, ignoring one point.
double squaredError(const QImage &a, const QImage &b, QPoint skip) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      if (QPoint(x, y) == skip) continue;
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int dr = qRed(p) - qRed(q), dg = qGreen(p) - qGreen(q), db = qBlue(p) - qBlue(q);
      sum += dr * dr + dg * dg + db * db;
    }
  return sum / (a.width() * a.height());
}

TEST(ArtworkRead, KnowsFormatAndSizeFromTheHeaderAlone) {
  // Cutting at six bytes past the start of the pixel-data chunk name keeps the header chunk whole
  // but leaves the pixel data incomplete.
  const QByteArray png = encode(pattern(40, 30), "png");
  // Cut inside the pixel data: the header still tells the picture, the pixels are gone.
  const Artwork head = Artwork::fromData(png.left(png.indexOf("IDAT") + 6));
  ASSERT_FALSE(head.isNull());
  EXPECT_EQ(head.format(), "png");
  EXPECT_EQ(head.size(), QSize(40, 30));
  EXPECT_TRUE(head.hasOriginalData());
  // The header alone gives format and size and the original bytes are kept, yet decoding fails, so
  // image() is null.
  EXPECT_TRUE(head.image().isNull());

  const Artwork jpeg = Artwork::fromData(encode(pattern(17, 9), "jpeg"));
  EXPECT_EQ(jpeg.format(), "jpeg");
  EXPECT_EQ(jpeg.size(), QSize(17, 9));
  EXPECT_EQ(jpeg.image().size(), QSize(17, 9));
}

TEST(ArtworkRead, BytesThatAreNoImageGiveNull) {
  // None of these byte strings decode, so each gives a null Artwork. The hex dump in the message
  // shows which one did not.
  for (const QByteArray &bytes :
       {QByteArray(), QByteArray("not an image at all"), QByteArray(64, '\0'),
        QByteArray("\x89PNG\r\n\x1a\n garbage after the signature")}) {
    EXPECT_TRUE(Artwork::fromData(bytes).isNull()) << bytes.toHex().toStdString();
  }
  // A default-built Artwork is null, and encoding or imaging it yields nothing.
  const Artwork null;
  EXPECT_TRUE(null.isNull());
  EXPECT_TRUE(null.encoded("jpg").isEmpty());
  EXPECT_TRUE(null.image().isNull());
  EXPECT_TRUE(Artwork::fromImage(QImage()).isNull());
}

TEST(ArtworkSource, FetchesBytesOnlyWhenAskedAndAgainAfterRelease) {
  const QByteArray jpeg = encode(pattern(8, 6), "jpeg");
  int calls = 0;
  // The source supplies format and size up front, and the lambda counts each fetch of the bytes.
  // The upper-case "JPG" comes back as "jpeg".
  const Artwork art = Artwork::fromSource("JPG", QSize(8, 6), [&] {
    ++calls;
    return jpeg;
  });
  EXPECT_EQ(art.format(), "jpeg");
  EXPECT_EQ(art.size(), QSize(8, 6));
  EXPECT_TRUE(art.hasOriginalData());
  // Copies compare equal and share the fetched bytes. After the first fetch the copy's data() does
  // not call the loader again, which leaves calls at 1.
  const Artwork copy = art;
  EXPECT_EQ(copy, art);
  EXPECT_EQ(calls, 0);

  EXPECT_EQ(art.data(), jpeg);
  EXPECT_EQ(copy.data(), jpeg);
  EXPECT_EQ(art.image().size(), QSize(8, 6));
  EXPECT_EQ(calls, 1);

  // releaseCache works on a const Artwork and drops the fetched bytes, so the next encoding calls
  // the loader a second time.
  art.releaseCache();
  EXPECT_EQ(art.encoded("jpg"), jpeg);
  EXPECT_EQ(calls, 2);
}

TEST(ArtworkSource, LoaderRunsOnceUnderConcurrentReaders) {
  const QByteArray png = encode(pattern(32, 32), "png");
  // Four threads read at once, and both the image path and the encoding path need the bytes. The
  // atomic counter must still show a single fetch.
  std::atomic<int> calls = 0;
  const Artwork art = Artwork::fromSource("png", QSize(32, 32), [&] {
    ++calls;
    return png;
  });
  std::vector<std::thread> threads;
  std::atomic<int> good = 0;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      // Odd threads decode pixels and even threads encode to JPEG and decode the result, so both
      // paths run concurrently.
      const bool ok = i % 2 ? art.image().size() == QSize(32, 32)
                            : QImage::fromData(art.encoded("jpg"), "JPEG").size() == QSize(32, 32);
      if (ok) ++good;
    });
  for (auto &t : threads) t.join();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(good, 4);
}

TEST(ArtworkEncode, OriginalBytesPassThroughInTheirOwnFormat) {
  const QByteArray jpeg = encode(pattern(20, 10), "jpeg");
  const Artwork art = Artwork::fromData(jpeg);
  // Every one of these spellings matches the stored jpeg format, so the original bytes come back
  // unchanged rather than re-encoded.
  for (const char *type : {"jpg", "jpeg", "JPG", "JPEG"}) {
    EXPECT_EQ(art.encoded(type), jpeg) << type;
    EXPECT_EQ(GlobalFun::image(art, type), jpeg) << type;
  }
  // A different type causes re-encoding: a png request yields PNG bytes of the same 20x10 size.
  const auto [format, size] = sniff(art.encoded("png"));
  EXPECT_EQ(format, "png");
  EXPECT_EQ(size, QSize(20, 10));
}

TEST(ArtworkEncode, OtherFormatsAreReencodedFromPixels) {
  const QByteArray png = encode(pattern(20, 10), "png");
  const QByteArray jpeg = Artwork::fromData(png).encoded("jpg");
  ASSERT_TRUE(jpeg.startsWith("\xff\xd8\xff"));
  // A PNG source asked for jpg is re-encoded from its pixels, and the reader sees a JPEG of the
  // same size.
  EXPECT_EQ(sniff(jpeg), std::make_pair(QByteArray("jpeg"), QSize(20, 10)));
}

TEST(ArtworkEncode, PixelPicturesAreEncodedOnce) {
  const Artwork art = Artwork::fromImage(pattern(12, 12));
  // An Artwork made from pixels has no original bytes, no format and no data.
  EXPECT_FALSE(art.hasOriginalData());
  EXPECT_TRUE(art.format().isEmpty());
  EXPECT_TRUE(art.data().isEmpty());
  const QByteArray first = art.encoded("jpg");
  const QByteArray second = art.encoded("jpeg");
  ASSERT_FALSE(first.isEmpty());
  // Equal data pointers show that the jpg and jpeg requests returned one cached encoding, not two
  // equal ones.
  EXPECT_EQ(first.constData(), second.constData()) << "second request reused the first encoding";
  art.releaseCache();
  // After the cache is released, the image is still available.
  EXPECT_EQ(art.image().size(), QSize(12, 12));
}

TEST(ArtworkEncode, TypeNamesFollowTheTableExactly) {
  // The writers this build relies on must be present, or the table below proves nothing.
  for (const char *f : {"jpeg", "png", "bmp", "tiff"})
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains(f)) << f;

  // A half-transparent fill makes every writer handle alpha. Each output is then sniffed for
  // format and size.
  QImage withAlpha(9, 7, QImage::Format_ARGB32);
  withAlpha.fill(qRgba(10, 200, 30, 128));
  const Artwork art = Artwork::fromImage(withAlpha);
  // Only these spellings are known, each all lower case or all upper case and mapped to the
  // reader's format name. The mixed-case and other names tested below give empty output.
  const struct {
    const char *type, *format;
  } known[] = {
      {"tif", "tiff"},    {"tiff", "tiff"},    {"TIF", "tiff"},    {"TIFF", "tiff"},
      {"bmp", "bmp"},     {"BMP", "bmp"},      {"gif", "gif"},     {"GIF", "gif"},
      {"jpg", "jpeg"},    {"jpeg", "jpeg"},    {"JPG", "jpeg"},    {"JPEG", "jpeg"},
      {"jpg2000", "jp2"}, {"jpeg2000", "jp2"}, {"JPG2000", "jp2"}, {"JPEG2000", "jp2"},
      {"png", "png"},     {"PNG", "png"},
  };
  for (const auto &k : known) {
    const QByteArray out = GlobalFun::image(art, k.type);
    // GIF is exempt from the writer check because the test expects GIF output either way. Any
    // other format that has no writer must give empty bytes.
    if (k.format != QByteArray("gif") &&
        !QImageWriter::supportedImageFormats().contains(k.format)) {
      EXPECT_TRUE(out.isEmpty()) << k.type << ": no writer, so nothing";
      continue;
    }
    const auto [format, size] = sniff(out);
    EXPECT_EQ(format, k.format) << k.type;
    EXPECT_EQ(size, QSize(9, 7)) << k.type;
  }
  for (const char *unknown : {"webp", "Png", "Jpg", "Tiff", "jpe", "", ".png"})
    EXPECT_TRUE(GlobalFun::image(art, unknown).isEmpty()) << unknown;
}

TEST(ArtworkEncode, GifKeepsColoursAndTransparency) {
  // Few colours must survive exactly; many are reduced but the picture stays whole.
  QImage few(70, 40, QImage::Format_ARGB32);
  // Columns below ten are transparent. Above that, six red bands in steps of ten pixels times
  // three greens from y%3 make 18 opaque colours, few enough that every opaque pixel must come
  // back exactly.
  for (int y = 0; y < few.height(); ++y)
    for (int x = 0; x < few.width(); ++x)
      few.setPixel(x, y, x < 10 ? qRgba(0, 0, 0, 0) : qRgb((x / 10) * 40, y % 3 * 100, 7));
  const QImage back = QImage::fromData(Artwork::fromImage(few).encoded("gif"), "GIF");
  ASSERT_EQ(back.size(), few.size());
  for (int y = 0; y < few.height(); ++y)
    for (int x = 0; x < few.width(); ++x) {
      const QRgb want = few.pixel(x, y), got = back.pixel(x, y);
      // Transparent pixels only need zero alpha back, and their colour is not compared.
      if (qAlpha(want) == 0) {
        ASSERT_EQ(qAlpha(got), 0) << x << "," << y;
      } else {
        ASSERT_EQ(got, want) << x << "," << y;
      }
    }

  // A 300x200 gradient has more colours than a palette holds, so only closeness is checked. One
  // transparent pixel checks that transparency survives the colour reduction.
  QImage many = pattern(300, 200).convertToFormat(QImage::Format_ARGB32);
  many.setPixel(5, 5, qRgba(0, 0, 0, 0));
  const QImage manyBack = QImage::fromData(Artwork::fromImage(many).encoded("GIF"), "GIF");
  ASSERT_EQ(manyBack.size(), many.size());
  EXPECT_EQ(qAlpha(manyBack.pixel(5, 5)), 0);
  EXPECT_EQ(qAlpha(manyBack.pixel(6, 5)), 255);
  // The bound 40*40*3 = 4800 allows a mean squared error equal to about 40 in every channel.
  EXPECT_LT(squaredError(many, manyBack, QPoint(5, 5)), 40 * 40 * 3);
}

TEST(ArtworkScale, FitsIntoTheBoxWithoutEnlarging) {
  const Artwork big = Artwork::fromData(encode(pattern(100, 50), "png"));
  // Fitting 100x50 into 40x40 scales by the width ratio 0.4, giving 40x20. The result comes from
  // pixels, so it carries no original data.
  const Artwork fitted = big.scaled(QSize(40, 40));
  EXPECT_EQ(fitted.size(), QSize(40, 20));
  EXPECT_EQ(fitted.image().size(), QSize(40, 20));
  EXPECT_FALSE(fitted.hasOriginalData());

  // A box larger than the picture returns an Artwork equal to the original, so nothing is
  // enlarged.
  const Artwork same = big.scaled(QSize(200, 200));
  EXPECT_EQ(same, big);
  EXPECT_TRUE(Artwork().scaled(QSize(10, 10)).isNull());
}

}  // namespace
