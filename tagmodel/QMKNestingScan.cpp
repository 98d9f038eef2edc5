#include "tagmodel/QMKNestingScan.h"

#include <taglib/tiostream.h>
#include <unistd.h>
#include <zlib.h>

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "tagmodel/QMKAudioFile.h"

namespace QMKNestingScan {

namespace {

// Bytes of the file, clamped to its length, from a stream or straight from a descriptor.
// Small reads are served from a window read whole: the scan reads many headers close
// together, and each read of the file costs system calls.
class FileBytes {
 public:
  FileBytes(TagLib::IOStream *stream, int fd, qint64 length)
      : stream_(stream), fd_(fd), length(length) {}
  // Copies up to n (at most the window's size) bytes at offset into out; how many it did.
  qint64 copy(qint64 offset, char *out, qint64 n) const {
    if (offset < 0 || offset >= length || n <= 0) return 0;
    n = std::min(n, length - offset);
    if (offset < windowAt_ || offset + n > windowAt_ + window_.size()) {
      windowAt_ = offset;
      window_ = readFile(offset, std::min(std::max(n, kWindow), length - offset));
    }
    n = std::min<qint64>(n, window_.size() - (offset - windowAt_));
    std::memcpy(out, window_.constData() + (offset - windowAt_), size_t(std::max<qint64>(n, 0)));
    return n;
  }
  QByteArray read(qint64 offset, qint64 n) const {
    if (offset < 0 || offset >= length || n <= 0) return {};
    n = std::min(n, length - offset);
    if (offset >= windowAt_ && offset + n <= windowAt_ + window_.size())
      return window_.mid(qsizetype(offset - windowAt_), qsizetype(n));
    if (n > kWindow) return readFile(offset, n);
    windowAt_ = offset;
    window_ = readFile(offset, std::min(kWindow, length - offset));
    return window_.left(qsizetype(n));
  }

 private:
  static constexpr qint64 kWindow = 4 << 10;
  QByteArray readFile(qint64 offset, qint64 n) const {
    if (fd_ < 0) {
      stream_->seek(long(offset));
      const TagLib::ByteVector v = stream_->readBlock(static_cast<unsigned long>(n));
      return QByteArray(v.data(), qsizetype(v.size()));
    }
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < out.size()) {
      const ssize_t got = ::pread(fd_, out.data() + done, size_t(out.size() - done), offset + done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += got;
    }
    out.truncate(done);
    return out;
  }
  TagLib::IOStream *stream_;
  int fd_;
  mutable QByteArray window_;
  mutable qint64 windowAt_ = 0;

 public:
  const qint64 length;
};

quint32 be32(const QByteArray &b, qsizetype at) {
  return b.size() >= at + 4 ? qFromBigEndian<quint32>(b.constData() + at) : 0;
}

quint32 syncSafe(const QByteArray &b, qsizetype at) {
  if (b.size() < at + 4) return 0;
  const auto *p = reinterpret_cast<const uchar *>(b.constData() + at);
  return (quint32(p[0] & 0x7f) << 21) | (quint32(p[1] & 0x7f) << 14) | (quint32(p[2] & 0x7f) << 7) |
         quint32(p[3] & 0x7f);
}

// ---- MP4 ----

bool isContainer(const char *type) {
  static const char *const kinds[] = {"moov", "udta", "mdia", "meta", "ilst", "stbl",
                                      "minf", "moof", "traf", "trak", "stsd"};
  for (const char *k : kinds)
    if (std::memcmp(type, k, 4) == 0) return true;
  return false;
}

// Follows the box parser: top-level boxes while 8 bytes remain; a container's children
// while the position is inside it (a child may run past its parent, not past the file);
// the first box it cannot accept ends all parsing.
bool scanMp4(const FileBytes &file, QString *problem) {
  std::vector<qint64> ends;  // ends of the open containers
  qint64 pos = 0;
  long boxes = 0;
  for (;;) {
    while (!ends.empty() && pos >= ends.back()) ends.pop_back();
    if (ends.empty() && pos > file.length - 8) return true;
    char h[16];
    const qint64 got = file.copy(pos, h, 16);
    if (got < 8) return true;
    qint64 size = qFromBigEndian<quint32>(h), header = 8;
    if (size == 0) {
      size = file.length - pos;
    } else if (size == 1) {
      if (got < 16) return true;
      const quint64 wide = qFromBigEndian<quint64>(h + 8);
      if (wide > quint64(LLONG_MAX)) return true;
      size = qint64(wide);
      header = 16;
    }
    if (size < 8 || size > file.length - pos) return true;
    if (++boxes > kMaxBoxes) {
      *problem = QStringLiteral("it holds more than %1 boxes").arg(kMaxBoxes);
      return false;
    }
    const char *type = h + 4;
    if (!isContainer(type)) {
      pos += size;
      continue;
    }
    if (int(ends.size()) + 1 > kMaxBoxDepth) {
      *problem = QStringLiteral("its boxes nest more than %1 levels deep").arg(kMaxBoxDepth);
      return false;
    }
    ends.push_back(pos + size);
    // The parser reads a 32-bit size only for the children's offset; a 64-bit header
    // still starts them 8 bytes in, as it reads no further.
    pos += 8;
    if (header == 16) pos += 8;
    if (std::memcmp(type, "meta", 4) == 0) {
      // A full box (version and flags first) unless a known child follows at once.
      char next[8] = {};
      file.copy(pos, next, 8);
      static const char *const children[] = {"hdlr", "ilst", "mhdr", "ctry", "lang"};
      bool full = true;
      for (const char *c : children)
        if (std::memcmp(next + 4, c, 4) == 0) full = false;
      if (full) pos += 4;
    } else if (std::memcmp(type, "stsd", 4) == 0) {
      pos += 8;
    }
  }
}

// ---- ID3v2 chapter frames ----

bool isFrameId(const QByteArray &id) {
  if (id.size() != 4) return false;
  for (char c : id)
    if ((c < 'A' || c > 'Z') && (c < '0' || c > '9')) return false;
  return true;
}

QByteArray decodeUnsync(const QByteArray &in) {
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    out.append(in[i]);
    if (uchar(in[i]) == 0xff && i + 1 < in.size() && in[i + 1] == 0) ++i;
  }
  return out;
}

// What zlib gives for data, as the frame parser asks for it: nothing on a format error,
// what came out when the input ends early. False when it expands past the bound.
bool inflateBounded(const QByteArray &in, QByteArray *out) {
  out->clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return true;
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
  z.avail_in = uInt(in.size());
  constexpr qsizetype kChunk = 64 << 10;
  bool fits = true;
  for (;;) {
    const qsizetype at = out->size();
    if (at >= kMaxInflated) {
      fits = false;
      break;
    }
    out->resize(at + kChunk);
    z.next_out = reinterpret_cast<Bytef *>(out->data() + at);
    z.avail_out = uInt(kChunk);
    const int r = inflate(&z, Z_NO_FLUSH);
    out->resize(at + kChunk - qsizetype(z.avail_out));
    if (r == Z_STREAM_ERROR || r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_MEM_ERROR) {
      out->clear();
      break;
    }
    if (z.avail_out != 0) break;
  }
  inflateEnd(&z);
  return fits;
}

// A run of frames: bytes [begin, end) of buf, the frames embedded in a chapter frame (or
// the top level of a tag read into memory).
struct Region {
  std::shared_ptr<const QByteArray> buf;
  qsizetype pos;
  int depth;
};

class Id3Scan {
 public:
  Id3Scan(int version, bool tagUnsync) : version_(version), tagUnsync_(tagUnsync) {}

  // Walks the frames of buf from pos (the top level of a tag); false with a reason when
  // chapter frames nest too deep or expand too far.
  bool run(std::shared_ptr<const QByteArray> top, qsizetype pos, QString *problem) {
    std::vector<Region> stack{Region{std::move(top), pos, 0}};
    return walk(&stack, problem);
  }

  // The frame of that size at the start of frame (which holds at least what the parser
  // would read of it), at the top level of a tag.
  bool runFrame(const QByteArray &frame, qint64 size, QString *problem) {
    std::vector<Region> stack;
    return enter(frame, 0, size, 0, &stack, problem) && walk(&stack, problem);
  }

  // The frame size the parser takes for the frame at at; false when it would not make a
  // frame there.
  bool frameSize(const QByteArray &b, qsizetype at, qint64 *size) const {
    const qsizetype rest = b.size() - at;
    return sizeOf(
        b.mid(at, 10), rest, [&](quint64 s) { return b.mid(at + 10 + qsizetype(s), 4); }, size);
  }

  // The same from a frame's header, the bytes left from its start (rest) and the ids that
  // follow it at a given size.
  template <class IdAfter>
  bool sizeOf(const QByteArray &header, qint64 rest, IdAfter idAfter, qint64 *size) const {
    if (header.size() < 10) return false;
    quint64 n = version_ == 4 ? syncSafe(header, 4) : be32(header, 4);
    // Sizes written as plain integers, which the parser accepts when they, and not the
    // sync-safe reading, lead to another frame.
    if (version_ == 4 && n > 127 && !isFrameId(idAfter(n)) && isFrameId(idAfter(be32(header, 4))))
      n = be32(header, 4);
    const bool dli = version_ == 4 && (uchar(header[9]) & 0x01);
    if (n <= (dli ? 4u : 0u) || n > quint64(rest)) return false;
    if (!isFrameId(header.left(4))) return false;
    *size = qint64(n);
    return true;
  }

  // How many bytes from its start the parser may read of a frame of that size and flags
  // (compressed data runs to the end of what follows; a data length may claim more).
  qint64 extent(const QByteArray &header, qint64 size) const {
    const uchar flags = uchar(header[9]);
    const bool compressed = version_ == 4 ? (flags & 0x08) : (flags & 0x80);
    const bool dli = version_ == 4 && (flags & 0x01);
    return compressed || dli ? LLONG_MAX : 10 + size;
  }

 private:
  bool walk(std::vector<Region> *stack, QString *problem) {
    while (!stack->empty()) {
      Region &r = stack->back();
      const std::shared_ptr<const QByteArray> buf = r.buf;
      const QByteArray &b = *buf;
      // The top level stops at padding; embedded frames fill their frame to its end.
      if (r.pos + 10 >= b.size() || (r.depth == 0 && b[r.pos] == 0)) {
        stack->pop_back();
        continue;
      }
      const qsizetype at = r.pos;
      const int depth = r.depth;
      qint64 size = 0;
      if (!frameSize(b, at, &size)) {
        stack->pop_back();  // the parser stops at a frame it cannot make
        continue;
      }
      r.pos = at + 10 + qsizetype(size);
      if (!enter(b, at, size, depth, stack, problem)) return false;  // r may move from here
    }
    return true;
  }

  // For a chapter frame at at: its embedded frames, one level deeper, go on the stack.
  bool enter(const QByteArray &b, qsizetype at, qint64 size, int depth, std::vector<Region> *stack,
             QString *problem) const {
    const QByteArray id = b.mid(at, 4);
    if (id != "CHAP" && id != "CTOC") return true;
    if (depth + 1 > kMaxChapterDepth) {
      *problem =
          QStringLiteral("its chapter frames nest more than %1 levels deep").arg(kMaxChapterDepth);
      return false;
    }
    QByteArray field;
    if (!fieldData(b, at, size, &field, problem)) return false;
    const qsizetype embedded = embeddedStart(field, id == "CHAP");
    if (embedded >= 0)
      stack->push_back(
          Region{std::make_shared<const QByteArray>(std::move(field)), embedded, depth + 1});
    return true;
  }

  // The frame's field data as the parser makes it: unsynchronised, after the data length,
  // inflated when compressed.
  bool fieldData(const QByteArray &b, qsizetype at, qint64 size, QByteArray *out,
                 QString *problem) const {
    const uchar flags = uchar(b[at + 9]);
    const bool compressed = version_ == 4 ? (flags & 0x08) : (flags & 0x80);
    const bool encrypted = version_ == 4 ? (flags & 0x04) : (flags & 0x40);
    const bool dli = version_ == 4 && (flags & 0x01);
    if (encrypted) return true;  // kept as an unknown frame, not parsed
    // Compressed data and a data length may run past the frame; otherwise it bounds what
    // is read, and copied.
    QByteArray data = b.mid(at, compressed || dli ? -1 : 10 + qsizetype(size));
    if (version_ == 4 && (tagUnsync_ || (flags & 0x02)))
      data = data.left(10) + decodeUnsync(data.mid(10, qsizetype(size)));
    qsizetype offset = 10;
    qint64 length = size;
    if (compressed || dli) {
      length = syncSafe(data, 10);
      offset += 4;
    }
    if (compressed) {
      if (data.size() <= offset) return true;
      if (!inflateBounded(data.mid(offset), out)) {
        *problem =
            QStringLiteral("a compressed chapter frame expands past %1 MB").arg(kMaxInflated >> 20);
        return false;
      }
      return true;
    }
    *out = data.mid(offset, qsizetype(std::min<qint64>(length, data.size())));
    return true;
  }

  // Where the embedded frames of a chapter (CHAP) or table of contents (CTOC) start in
  // its field data; -1 when there is no room for one.
  static qsizetype embeddedStart(const QByteArray &field, bool chapter) {
    const qsizetype size = field.size();
    if (size < (chapter ? 18 : 6)) return -1;
    const auto afterString = [&](qsizetype pos) {
      const qsizetype end = field.indexOf('\0', pos);
      return end < 0 ? pos : end + 1;
    };
    qsizetype pos = afterString(0);
    if (chapter) {
      pos += 16;
    } else {
      if (pos + 2 > size) return -1;
      ++pos;  // flags
      const int entries = uchar(field[pos++]);
      for (int i = 0; i < entries && pos < size; ++i) pos = afterString(pos);
    }
    return size - pos < 10 ? -1 : pos;
  }

  int version_;
  bool tagUnsync_;
};

// The ID3v2 tag at offset at (its end no later than limit).
bool scanId3v2(const FileBytes &file, qint64 at, qint64 limit, QString *problem) {
  const QByteArray h = file.read(at, 10);
  if (h.size() < 10 || !h.startsWith("ID3")) return true;
  const int version = uchar(h[3]);
  if (version != 3 && version != 4) return true;  // 2.2 has no chapter frames
  const uchar flags = uchar(h[5]);
  const bool unsync = flags & 0x80;
  const qint64 start = at + 10;
  qint64 end = std::min(limit, start + qint64(syncSafe(h, 6)));
  if (end <= start) return true;
  Id3Scan scan(version, unsync);
  if (version == 3 && unsync) {  // the parser decodes the whole tag first
    QByteArray data = decodeUnsync(file.read(start, end - start));
    qsizetype pos = 0;
    if (flags & 0x40) {
      const quint32 ext = syncSafe(data, 0);
      if (ext <= quint32(data.size())) pos = qsizetype(ext);
    }
    return scan.run(std::make_shared<const QByteArray>(std::move(data)), pos, problem);
  }
  // Otherwise frame by frame from the file: headers only, but for chapter frames.
  qint64 pos = start;
  if (flags & 0x40) {  // an extended header, skipped as the parser does when it fits
    const quint32 ext = syncSafe(file.read(start, 4), 0);
    if (qint64(ext) <= end - start) pos += ext;
  }
  if (version == 4 && (flags & 0x10) && end - pos >= 10) end -= 10;  // footer
  while (pos + 10 < end) {
    const QByteArray header = file.read(pos, 10);
    if (header.size() < 10 || header[0] == 0) break;
    const qint64 rest = end - pos;
    const auto idAfter = [&](quint64 s) {
      return qint64(s) < rest - 10
                 ? file.read(pos + 10 + qint64(s), std::min<qint64>(4, rest - 10 - qint64(s)))
                 : QByteArray();
    };
    qint64 size = 0;
    if (!scan.sizeOf(header, rest, idAfter, &size)) break;
    if (header.startsWith("CHAP") || header.startsWith("CTOC")) {
      const QByteArray frame = file.read(pos, std::min(scan.extent(header, size), rest));
      if (!scan.runFrame(frame, size, problem)) return false;
    }
    pos += 10 + size;
  }
  return true;
}

// ID3v2 tags in the chunks of a RIFF or AIFF file.
bool scanRiffId3(const FileBytes &file, bool bigEndian, QString *problem) {
  for (qint64 pos = 12; pos <= file.length - 8;) {
    const QByteArray h = file.read(pos, 8);
    if (h.size() < 8) break;
    const qint64 size = bigEndian ? qFromBigEndian<quint32>(h.constData() + 4)
                                  : qFromLittleEndian<quint32>(h.constData() + 4);
    const qint64 limit = std::min(file.length, pos + 8 + size);
    if ((h.startsWith("ID3 ") || h.startsWith("id3 ")) && !scanId3v2(file, pos + 8, limit, problem))
      return false;
    if (size > file.length - pos - 8) break;
    pos += 8 + size + (size & 1);
  }
  return true;
}

}  // namespace

namespace {

bool scan(const FileBytes &file, int fileType, QString *problem) {
  QString ignored;
  if (!problem) problem = &ignored;
  switch (fileType) {
    case QMKAudioFile::MP4:
      return scanMp4(file, problem);
    case QMKAudioFile::MPEG:
    case QMKAudioFile::FLAC:
    case QMKAudioFile::APE:
      return scanId3v2(file, 0, file.length, problem);
    case QMKAudioFile::WAV:
      return scanRiffId3(file, false, problem);
    case QMKAudioFile::AIFF:
      return scanRiffId3(file, true, problem);
    default:
      return true;
  }
}

}  // namespace

bool check(TagLib::IOStream *stream, int fileType, QString *problem) {
  return scan(FileBytes(stream, -1, qint64(stream->length())), fileType, problem);
}

bool check(int fd, qint64 length, int fileType, QString *problem) {
  return scan(FileBytes(nullptr, fd, length), fileType, problem);
}

}  // namespace QMKNestingScan
