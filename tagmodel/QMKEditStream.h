#pragma once

#include <sys/stat.h>
#include <taglib/tbytevector.h>
#include <taglib/tiostream.h>

#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A TagLib stream over a file that never writes to it. Reads see the file as TagLib has
// edited it so far; the edits themselves are kept as a list of pieces (ranges of the
// original file and new bytes). The save path then decides how to put the result on
// disk: the edited ranges alone, in place, when nothing moved; or the whole edited file
// into a fresh copy when the audio has to move.
class QMKEditStream : public TagLib::IOStream {
 public:
  // Opens path, read-only unless the caller is to write the edits back through originalFd()
  // itself; isOpen() is false when that fails. The stream never writes to the file.
  enum Access { ReadOnly, ReadWrite };
  explicit QMKEditStream(const QString &path, Access access = ReadOnly);
  ~QMKEditStream() override;

  TagLib::FileName name() const override;
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector &data) override;
  void insert(const TagLib::ByteVector &data, unsigned long start = 0,
              unsigned long replace = 0) override;
  void removeBlock(unsigned long start = 0, unsigned long length = 0) override;
  bool readOnly() const override { return false; }
  bool isOpen() const override { return fd_ >= 0; }
  void seek(long offset, Position p = Beginning) override;
  long tell() const override { return long(pos_); }
  long length() override { return long(length_); }
  void truncate(long length) override;

  struct Piece {
    qint64 length = 0;
    qint64 sourceOffset = -1;  // offset in the original file; -1 for new bytes
    // New bytes (sourceOffset == -1): TagLib's own buffer, shared rather than copied.
    std::shared_ptr<const TagLib::ByteVector> bytes;
    qint64 bytesOffset = 0;
  };
  const std::vector<Piece> &pieces() const { return pieces_; }
  qint64 originalLength() const { return originalLength_; }
  // The original file's status, taken when it was opened.
  const struct stat &originalStat() const { return originalStat_; }
  // Nothing was changed: the edited file equals the original byte for byte.
  bool unchanged() const;
  // Every piece of original bytes sits at the offset it came from and the file did not
  // grow: the result can be written over the original range by range, then cut to length.
  bool editableInPlace() const;
  // True when a read of the original file failed (the file changed or vanished under us).
  bool readFailed() const { return readFailed_; }
  // Reads bytes of the original as it was opened; false when they cannot be read.
  bool originalBytes(qint64 offset, char *out, qint64 length);
  int originalFd() const { return fd_; }
  // Hands the original's descriptor to the caller, who closes it.
  int takeOriginalFd() { return std::exchange(fd_, -1); }
  // A stream over the original file as it was opened, without the edits (the same file even
  // when another one has taken its name since).
  std::unique_ptr<QMKEditStream> pristine() const;

 private:
  QMKEditStream() = default;
  void replaceRange(qint64 start, qint64 length, const TagLib::ByteVector &data);
  void readOriginal(qint64 offset, char *out, qint64 length);
  struct Block {
    qint64 index = -1;
    qint64 size = 0;
    std::unique_ptr<char[]> bytes;  // not zeroed first: a block is read whole
  };
  const Block *originalBlock(qint64 index);

  int fd_ = -1;
  std::string path_;
  struct stat originalStat_ {};
  qint64 originalLength_ = 0;
  qint64 length_ = 0;
  qint64 pos_ = 0;
  bool readFailed_ = false;
  std::vector<Piece> pieces_;
  // Recently read blocks of the original: TagLib parses a file in many small reads, and a
  // save parses it several times.
  std::vector<Block> blocks_;
  size_t nextBlock_ = 0;
};
