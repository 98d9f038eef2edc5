// Reads of the original through the edit stream's block cache: any offset and length, more
// blocks than the cache holds, and a file that shrinks under the stream.
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "tagmodel/QMKEditStream.h"

namespace {

TEST(EditStreamRead, ReadsLikeTheFileAcrossBlocksAndNoticesAFileThatShrank) {
  QTemporaryDir dir;
  QRandomGenerator rng(3);
  QByteArray original(int(1.5 * (1 << 20)) + 123, '\0');  // far more blocks than are kept
  for (char &c : original) c = char(rng.generate());
  const QString path = dir.filePath("f.bin");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(original);
  }
  QMKEditStream s(path);
  ASSERT_TRUE(s.isOpen());
  for (int i = 0; i < 400; ++i) {
    const qint64 at = rng.bounded(original.size());
    // Mostly small reads as TagLib makes them, some larger than the cache's blocks.
    const qint64 length = rng.bounded(8) == 0 ? rng.bounded(300000) : rng.bounded(5000);
    s.seek(long(at));
    const TagLib::ByteVector got = s.readBlock(static_cast<unsigned long>(length));
    ASSERT_EQ(QByteArray(got.data(), int(got.size())), original.mid(at, length))
        << "read " << i << " at " << at << " of " << length;
  }
  EXPECT_FALSE(s.readFailed());

  // Cut the file on disk: what was read before still reads, what is gone must fail
  // rather than come back as invented bytes.
  QMKEditStream later(path);
  later.seek(10);
  later.readBlock(100);
  ASSERT_TRUE(QFile::resize(path, 1000));
  later.seek(20);
  const TagLib::ByteVector head = later.readBlock(50);
  EXPECT_EQ(QByteArray(head.data(), int(head.size())), original.mid(20, 50));
  EXPECT_FALSE(later.readFailed());
  later.seek(long(original.size()) - 5000);
  later.readBlock(4000);
  EXPECT_TRUE(later.readFailed());
}

}  // namespace
