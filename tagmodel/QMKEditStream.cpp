/*
 * Presents TagLib with a file it may freely edit while the file on disk stays untouched, using a
 * piece table over the original. readBlock walks the pieces, reading original bytes through a
 * small block cache or copying new bytes. writeBlock, insert, removeBlock and truncate all go
 * through replaceRange, which rebuilds the piece list and length_. pos_ and length_ describe the
 * edited file, while fd_ and originalLength_ describe the file as opened. unchanged and
 * editableInPlace inspect the pieces afterwards so the save path can choose how to write.
 */
#include "tagmodel/QMKEditStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/FileNames.h"

QMKEditStream::QMKEditStream(const QString &path, Access access)
    : path_(FileNames::encode(path).toStdString()) {
  // Without blocking: the path may name a pipe or a device, which the caller refuses once
  // it sees the status; a regular file ignores the flag.
  fd_ = ::open(path_.c_str(), (access == ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  // On failure fd_ stays -1, so isOpen() is false and every edit call does nothing.
  if (fd_ < 0) return;
  if (::fstat(fd_, &originalStat_) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  // The length comes from fstat on the descriptor, so it describes the file actually opened.
  originalLength_ = length_ = originalStat_.st_size;
  // A single piece covers the whole original. An empty file has no pieces at all.
  if (length_ > 0) pieces_.push_back(Piece{length_, 0, nullptr, 0});
}

std::unique_ptr<QMKEditStream> QMKEditStream::pristine() const {
  std::unique_ptr<QMKEditStream> copy(new QMKEditStream);
  copy->path_ = path_;
  // The duplicated descriptor refers to the same open file, so a later rename of the path does not
  // matter. The copy closes its descriptor independently and starts with an empty block cache.
  copy->fd_ = fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  copy->originalStat_ = originalStat_;
  copy->originalLength_ = copy->length_ = originalLength_;
  if (copy->fd_ >= 0 && originalLength_ > 0)
    copy->pieces_.push_back(Piece{originalLength_, 0, nullptr, 0});
  return copy;
}

QMKEditStream::~QMKEditStream() {
  if (fd_ >= 0) ::close(fd_);
}

TagLib::FileName QMKEditStream::name() const {
  return path_.c_str();
}

namespace {
// Blocks are 64 KiB, and at most 16 are cached, which is 1 MiB per stream.
constexpr qint64 kBlock = 64 << 10;
constexpr size_t kBlocks = 16;
}  // namespace

// Block index of the original, read whole (shorter at the end); null when it cannot be.
const QMKEditStream::Block *QMKEditStream::originalBlock(qint64 index) {
  for (const Block &b : blocks_)
    if (b.index == index) return &b;
  const qint64 start = index * kBlock;
  // The last block is shorter. For example, with originalLength_ 100000, block 1 starts at 65536
  // and holds 34464 bytes.
  const qint64 size = std::min(kBlock, originalLength_ - start);
  // An index at or past the end of the original gives null.
  if (size <= 0) return nullptr;
  auto bytes = std::make_unique_for_overwrite<char[]>(size_t(size));
  for (qint64 done = 0; done < size;) {
    // pread leaves the file offset alone. Short reads loop, and EINTR is retried. End of file (the
    // file shrank) or an error returns null without caching anything.
    const ssize_t n = ::pread(fd_, bytes.get() + done, size_t(size - done), start + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;
    done += n;
  }
  // The cache fills up to kBlocks, then nextBlock_ cycles through 0..15 and replaces the oldest
  // entry. A returned pointer holds only until the next call, because push_back may reallocate.
  if (blocks_.size() < kBlocks) {
    blocks_.push_back(Block{index, size, std::move(bytes)});
    return &blocks_.back();
  }
  Block &slot = blocks_[nextBlock_];
  nextBlock_ = (nextBlock_ + 1) % kBlocks;
  slot = Block{index, size, std::move(bytes)};
  return &slot;
}

void QMKEditStream::readOriginal(qint64 offset, char *out, qint64 length) {
  // The file shrank or failed under us: hand TagLib zeros and remember the failure so the
  // save is refused.
  auto failed = [&] {
    readFailed_ = true;
    std::fill(out, out + length, '\0');
  };
  // Reads larger than 128 KiB skip the cache, so they neither evict cached blocks nor fill it.
  if (length > 2 * kBlock) {  // large reads (pictures, audio) go straight to the file
    while (length > 0) {
      const ssize_t n = ::pread(fd_, out, size_t(length), offset);
      if (n < 0 && errno == EINTR) continue;
      // The lambda captures by reference, so the zeros cover only the unread remainder from the
      // current out pointer.
      if (n <= 0) return failed();
      out += n;
      offset += n;
      length -= n;
    }
    return;
  }
  while (length > 0) {
    const Block *block = originalBlock(offset / kBlock);
    // For example, offset 70000 falls in block 1 at byte 4464.
    const qint64 in = offset % kBlock;
    // n stops at the block's end, so a read spanning blocks loops. A missing or short block gives
    // n <= 0 and fails.
    const qint64 n = block ? std::min(length, block->size - in) : 0;
    if (n <= 0) return failed();
    std::copy_n(block->bytes.get() + in, n, out);
    out += n;
    offset += n;
    length -= n;
  }
}

bool QMKEditStream::originalBytes(qint64 offset, char *out, qint64 length) {
  // The range is checked against the original length, not the edited one.
  if (fd_ < 0 || offset < 0 || offset + length > originalLength_) return false;
  // readFailed_ is cleared so this call's own outcome can be seen. It is then put back, so an
  // earlier failure still makes readFailed() report true.
  const bool failedBefore = readFailed_;
  readFailed_ = false;
  readOriginal(offset, out, length);
  const bool ok = !readFailed_;
  readFailed_ = readFailed_ || failedBefore;
  return ok;
}

TagLib::ByteVector QMKEditStream::readBlock(unsigned long length) {
  if (!isOpen() || pos_ >= length_ || length == 0) return {};
  // The read is clipped to the edited length. Reads at or past the end return an empty vector.
  const qint64 want = std::min<qint64>(qint64(length), length_ - pos_);
  TagLib::ByteVector out(static_cast<unsigned int>(want), '\0');
  char *dst = out.data();
  qint64 at = 0;  // start of the current piece in the edited file
  qint64 remaining = want, cursor = pos_;
  // at is the start of each piece in the edited file. Pieces that end before cursor are skipped.
  for (const Piece &p : pieces_) {
    if (remaining == 0) break;
    if (cursor >= at + p.length) {
      at += p.length;
      continue;
    }
    const qint64 inPiece = cursor - at;
    const qint64 n = std::min(remaining, p.length - inPiece);
    // A failed original read leaves zeros in the output and sets readFailed_, but pos_ still
    // advances.
    if (p.sourceOffset >= 0)
      readOriginal(p.sourceOffset + inPiece, dst, n);
    else
      std::copy_n(p.bytes->data() + p.bytesOffset + inPiece, n, dst);
    dst += n;
    cursor += n;
    remaining -= n;
    at += p.length;
  }
  pos_ += want;
  return out;
}

// Replaces [start, start+length) of the edited file with data; start may be at the end.
void QMKEditStream::replaceRange(qint64 start, qint64 length, const TagLib::ByteVector &data) {
  // A gap is first filled by appending zeros, so start equals length_ afterwards.
  if (start > length_) {  // writing past the end leaves zeros in between, like a file
    const qint64 gap = start - length_;
    replaceRange(length_, 0, TagLib::ByteVector(static_cast<unsigned int>(gap), '\0'));
  }
  // The cut is clipped to the edited file, so length_ changes by data.size() minus the bytes
  // actually removed.
  length = std::min(length, length_ - start);
  std::vector<Piece> out;
  out.reserve(pieces_.size() + 2);
  qint64 at = 0;
  bool inserted = false;
  // The new piece goes in exactly once, where the cut starts. Empty data inserts nothing but still
  // counts as inserted.
  auto insertNew = [&] {
    if (!inserted && !data.isEmpty())
      out.push_back(
          Piece{qint64(data.size()), -1, std::make_shared<const TagLib::ByteVector>(data), 0});
    inserted = true;
  };
  for (const Piece &p : pieces_) {
    const qint64 pEnd = at + p.length;
    const qint64 cutStart = start, cutEnd = start + length;
    if (pEnd <= cutStart || at >= cutEnd) {
      // A piece starting at or after the cut end gets the new bytes in front of it, which also
      // covers a zero-length cut at a piece boundary.
      if (at >= cutEnd) insertNew();
      out.push_back(p);
    } else {
      // Example: original piece [0,100), start 40, length 20, 5 new bytes. The result is a head of
      // 40 bytes at source 0, then 5 new bytes, then a tail of 40 bytes at source 60, and length_
      // becomes 85.
      if (at < cutStart) {  // keep the head of this piece
        Piece head = p;
        head.length = cutStart - at;
        out.push_back(head);
      }
      insertNew();
      if (pEnd > cutEnd) {  // keep the tail
        Piece tail = p;
        const qint64 skip = cutEnd - at;
        tail.length = pEnd - cutEnd;
        if (tail.sourceOffset >= 0)
          tail.sourceOffset += skip;
        else
          tail.bytesOffset += skip;
        out.push_back(tail);
      }
    }
    at = pEnd;
  }
  // When the cut is at the very end (an append), no piece triggered the insertion, so it happens
  // here.
  insertNew();
  pieces_ = std::move(out);
  length_ += qint64(data.size()) - length;
}

void QMKEditStream::writeBlock(const TagLib::ByteVector &data) {
  if (!isOpen()) return;
  const qint64 n = data.size();
  // Overwrites what exists from pos_ and extends the file with the rest. For example, pos 90,
  // length 100 and 20 bytes overwrite 10 bytes, and length_ becomes 110.
  const qint64 overwrite = std::min(n, std::max<qint64>(0, length_ - pos_));
  replaceRange(pos_, overwrite, data);
  pos_ += n;
}

void QMKEditStream::insert(const TagLib::ByteVector &data, unsigned long start,
                           unsigned long replace) {
  if (!isOpen()) return;
  replaceRange(qint64(start), qint64(replace), data);
  // The position ends just after the inserted data.
  pos_ = qint64(start) + data.size();
}

void QMKEditStream::removeBlock(unsigned long start, unsigned long length) {
  // A start at or past the end is ignored. An overlong length is clipped by replaceRange.
  if (!isOpen() || qint64(start) >= length_) return;
  replaceRange(qint64(start), qint64(length), TagLib::ByteVector());
  pos_ = qint64(start);
}

void QMKEditStream::seek(long offset, Position p) {
  qint64 base = 0;
  if (p == Current) base = pos_;
  if (p == End) base = length_;
  // A position before 0 is clamped to 0. A position past the end is allowed, and a later write
  // zero-fills the gap.
  pos_ = std::max<qint64>(0, base + offset);
}

void QMKEditStream::truncate(long length) {
  // Growing appends zeros and shrinking cuts the tail. pos_ is left as it was.
  if (!isOpen() || length < 0) return;
  if (length >= length_)
    replaceRange(length_, 0, TagLib::ByteVector(static_cast<unsigned int>(length - length_), '\0'));
  else
    replaceRange(length, length_ - length, TagLib::ByteVector());
}

bool QMKEditStream::unchanged() const {
  if (length_ != originalLength_) return false;
  if (length_ == 0) return true;
  // This needs one original piece at offset 0. Rewriting identical bytes still counts as a change,
  // because they are held as new bytes.
  return pieces_.size() == 1 && pieces_[0].sourceOffset == 0;
}

bool QMKEditStream::editableInPlace() const {
  if (length_ > originalLength_) return false;
  qint64 at = 0;
  for (const Piece &p : pieces_) {
    // Only original pieces must stay at their own offset; new-byte pieces may sit anywhere.
    if (p.sourceOffset >= 0 && p.sourceOffset != at) return false;
    at += p.length;
  }
  return true;
}
