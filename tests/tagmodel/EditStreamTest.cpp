// The edit stream must behave exactly like a file for every operation TagLib uses, while
// leaving the real file untouched.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "tagmodel/QMKEditStream.h"

namespace {

// A byte array with TagLib's FileStream semantics, as the reference.
struct Model {
  QByteArray data;
  qint64 pos = 0;
  // Writing past the end first pads with zero bytes, then overwrites up to the end and appends the
  // rest. For example, with 5 bytes of data and pos 7, writing 3 bytes pads bytes 5–6 with zero
  // and leaves 10 bytes with pos 10.
  void write(const QByteArray &b) {
    if (pos > data.size()) data.append(QByteArray(pos - data.size(), '\0'));
    data.replace(pos, std::min<qint64>(b.size(), data.size() - pos), b);
    pos += b.size();
  }
  // Replaces up to replace bytes at start, clipped at the end, and leaves the position just after
  // the inserted bytes.
  void insert(const QByteArray &b, qint64 start, qint64 replace) {
    if (start > data.size()) data.append(QByteArray(start - data.size(), '\0'));
    data.replace(start, std::min<qint64>(replace, data.size() - start), b);
    pos = start + b.size();
  }
  // A start at or beyond the end changes nothing, not even the position. Otherwise
  // QByteArray::remove clips the length to the data.
  void remove(qint64 start, qint64 length) {
    if (start >= data.size()) return;
    data.remove(start, length);
    pos = start;
  }
  // Truncating to a larger length zero-pads the data. The position is never moved.
  void truncate(qint64 length) {
    if (length >= data.size())
      data.append(QByteArray(length - data.size(), '\0'));
    else
      data.truncate(length);
  }
};

// Asks for 10 bytes more than the length, relying on the read being clipped at the end.
QByteArray readAll(QMKEditStream &s) {
  s.seek(0);
  const TagLib::ByteVector v = s.readBlock(static_cast<unsigned long>(s.length()) + 10);
  return QByteArray(v.data(), int(v.size()));
}

// Each round applies 12 random operations to a fresh stream and to the Model, comparing length and
// position after every step. Offsets reach up to 20 past the end to cover padding.
TEST(EditStream, MatchesAFileUnderRandomEditsAndNeverWritesTheOriginal) {
  QTemporaryDir dir;
  QByteArray original(5000, '\0');
  for (int i = 0; i < original.size(); ++i) original[i] = char('a' + i % 26);
  const QString path = dir.filePath("f.bin");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(original);
  }
  QRandomGenerator rng(42);
  for (int round = 0; round < 200; ++round) {
    QMKEditStream s(path);
    ASSERT_TRUE(s.isOpen());
    Model m{original, 0};
    for (int op = 0; op < 12; ++op) {
      const qint64 len = m.data.size();
      const qint64 at = rng.bounded(int(len + 20));
      const QByteArray bytes(rng.bounded(300), char('A' + op));
      const TagLib::ByteVector bv(bytes.constData(), unsigned(bytes.size()));
      switch (rng.bounded(5)) {
        case 0:
          s.seek(long(at));
          m.pos = at;
          s.writeBlock(bv);
          m.write(bytes);
          break;
        case 1: {
          const qint64 start = std::min(at, len);
          const qint64 replace = rng.bounded(400);
          s.insert(bv, static_cast<unsigned long>(start), static_cast<unsigned long>(replace));
          m.insert(bytes, start, replace);
          break;
        }
        case 2: {
          const qint64 n = rng.bounded(400);
          s.removeBlock(static_cast<unsigned long>(at), static_cast<unsigned long>(n));
          m.remove(at, n);
          break;
        }
        case 3:
          s.truncate(long(at));
          m.truncate(at);
          break;
        default: {
          s.seek(long(at));
          const TagLib::ByteVector got = s.readBlock(100);
          ASSERT_EQ(QByteArray(got.data(), int(got.size())), m.data.mid(at, 100));
          m.pos = at + got.size();
        }
      }
      ASSERT_EQ(s.length(), m.data.size()) << "round " << round << " op " << op;
      ASSERT_EQ(s.tell(), m.pos) << "round " << round << " op " << op;
    }
    ASSERT_EQ(readAll(s), m.data) << "round " << round;
    // unchanged() holds exactly when the content equals the original and the stream has at most
    // one piece.
    ASSERT_EQ(s.unchanged(), m.data == original && s.pieces().size() <= 1);
  }
  // After all rounds the file on disk still holds the original bytes.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), original);
}

// A replacement of equal length is editable in place but counts as changed, while a longer one is
// not in place. An untouched stream is unchanged, and a missing file does not open.
TEST(EditStream, TellsInPlaceEditsFromMovedBytes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("f.bin");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, 'x'));
  }
  QMKEditStream same(path);
  same.insert(TagLib::ByteVector(10, 'y'), 100, 10);
  EXPECT_TRUE(same.editableInPlace());
  EXPECT_FALSE(same.unchanged());

  QMKEditStream grown(path);
  grown.insert(TagLib::ByteVector(20, 'y'), 100, 10);
  EXPECT_FALSE(grown.editableInPlace());

  QMKEditStream untouched(path);
  EXPECT_TRUE(untouched.unchanged());
  EXPECT_FALSE(QMKEditStream(dir.filePath("missing")).isOpen());
}

}  // namespace
