#include "tagmodel/QMKTagRoom.h"

#include <algorithm>

#include "tagmodel/QMKEditStream.h"

namespace {

constexpr long kHeader = 10;

// Size of the ID3v2 tag a 10-byte header describes (header included), or -1. A tag with a
// footer may not carry padding, so it does not count.
long id3v2Size(const TagLib::ByteVector &h) {
  if (h.size() < kHeader || !h.startsWith("ID3") || h[3] < 2 || h[3] > 4) return -1;
  if (h[5] & 0x10) return -1;
  long size = 0;
  for (int i = 6; i < 10; ++i) {
    if (h[i] & 0x80) return -1;
    size = (size << 7) | (h[i] & 0x7f);
  }
  return kHeader + size;
}

TagLib::ByteVector synchsafe(long value) {
  TagLib::ByteVector out(4, '\0');
  for (int i = 3; i >= 0; --i) {
    out[i] = char(value & 0x7f);
    value >>= 7;
  }
  return out;
}

}  // namespace

bool QMKTagRoom::keepLeadingID3v2Room(QMKEditStream *edits) {
  // Nothing to do unless the start of the file was rewritten and the file shrank.
  const auto &pieces = edits->pieces();
  if (pieces.empty() || pieces.front().sourceOffset >= 0 ||
      edits->length() >= edits->originalLength())
    return false;
  const std::unique_ptr<QMKEditStream> original = edits->pristine();
  original->seek(0);
  const long oldSize = id3v2Size(original->readBlock(kHeader));
  edits->seek(0);
  const long newSize = id3v2Size(edits->readBlock(kHeader));
  if (oldSize < 0 || newSize < 0 || newSize >= oldSize) return false;

  // Only when everything after the new tag is the original's from the end of the old one.
  qint64 at = 0;
  bool tagSeen = false;
  for (const QMKEditStream::Piece &p : edits->pieces()) {
    if (at < newSize && at + p.length > newSize) return false;
    if (at >= newSize) {
      if (p.sourceOffset < 0 || p.sourceOffset != at + (oldSize - newSize)) return false;
      tagSeen = true;
    }
    at += p.length;
  }
  if (!tagSeen) return false;

  // Room given back to a tag that lost a large picture is better returned to the disk.
  const long room = oldSize - newSize;
  const long limit = std::min<long>(1 << 20, std::max<long>(64 << 10, edits->length() / 100));
  if (room > limit) return false;

  edits->insert(TagLib::ByteVector(static_cast<unsigned int>(room), '\0'),
                static_cast<unsigned long>(newSize), 0);
  edits->seek(6);
  edits->writeBlock(synchsafe(oldSize - kHeader));
  return true;
}
