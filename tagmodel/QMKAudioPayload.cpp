#include "tagmodel/QMKAudioPayload.h"

#include <taglib/tiostream.h>

#include <QHash>
#include <QtEndian>

#include "tagmodel/QMKAudioFile.h"

namespace {

using Range = QMKAudioPayload::Range;
using Result = QMKAudioPayload::Result;

QByteArray readAt(TagLib::IOStream *s, qint64 offset, qint64 length) {
  s->seek(long(offset));
  const TagLib::ByteVector v = s->readBlock(static_cast<unsigned long>(length));
  return QByteArray(v.data(), int(v.size()));
}

quint32 syncSafe(const QByteArray &b, int at) {
  return (quint32(uchar(b[at]) & 0x7f) << 21) | (quint32(uchar(b[at + 1]) & 0x7f) << 14) |
         (quint32(uchar(b[at + 2]) & 0x7f) << 7) | quint32(uchar(b[at + 3]) & 0x7f);
}

// Skips ID3v2 tags at the front; Damaged when one claims more bytes than the file has.
Result skipID3v2(TagLib::IOStream *s, qint64 length, qint64 *start, QString *problem) {
  for (;;) {
    const QByteArray h = readAt(s, *start, 10);
    if (h.size() < 10 || !h.startsWith("ID3") || uchar(h[3]) == 0xff) return Result::Ok;
    qint64 size = 10 + qint64(syncSafe(h, 6)) + ((uchar(h[5]) & 0x10) ? 10 : 0);
    if (*start + size > length) {
      if (problem) *problem = QStringLiteral("its ID3v2 tag claims more bytes than the file holds");
      return Result::Damaged;
    }
    *start += size;
  }
}

// Trims ID3v1 and APE tags from the end; Damaged when an APE tag runs past the start.
Result trimTail(TagLib::IOStream *s, qint64 start, qint64 *end, QString *problem) {
  if (*end - start >= 128 && readAt(s, *end - 128, 3) == "TAG") *end -= 128;
  if (*end - start >= 32) {
    const QByteArray f = readAt(s, *end - 32, 32);
    if (f.startsWith("APETAGEX")) {
      const quint32 size = qFromLittleEndian<quint32>(f.constData() + 12);
      const quint32 flags = qFromLittleEndian<quint32>(f.constData() + 20);
      const qint64 whole = qint64(size) + ((flags & 0x80000000u) ? 32 : 0);
      if (whole < 32 || *end - whole < start) {
        if (problem) *problem = QStringLiteral("its APE tag claims more bytes than the file holds");
        return Result::Damaged;
      }
      *end -= whole;
    }
  }
  return Result::Ok;
}

Result locateMpegLike(TagLib::IOStream *s, qint64 length, QList<Range> *ranges, QString *problem) {
  qint64 start = 0, end = length;
  if (Result r = skipID3v2(s, length, &start, problem); r != Result::Ok) return r;
  if (Result r = trimTail(s, start, &end, problem); r != Result::Ok) return r;
  ranges->append(Range{start, end - start});
  return Result::Ok;
}

Result locateFlac(TagLib::IOStream *s, qint64 length, QList<Range> *ranges, QString *problem,
                  QList<Range> *essentials) {
  qint64 pos = 0;
  if (Result r = skipID3v2(s, length, &pos, problem); r != Result::Ok) return r;
  if (readAt(s, pos, 4) != "fLaC") return Result::Unreadable;
  pos += 4;
  for (bool last = false; !last;) {
    const QByteArray h = readAt(s, pos, 4);
    if (h.size() < 4) return Result::Unreadable;
    last = uchar(h[0]) & 0x80;
    const qint64 size = (qint64(uchar(h[1])) << 16) | (qint64(uchar(h[2])) << 8) | uchar(h[3]);
    if ((uchar(h[0]) & 0x7f) == 0) essentials->append(Range{pos, 4 + size});  // stream info
    pos += 4 + size;
    if (pos > length) {
      if (problem)
        *problem = QStringLiteral("a metadata block claims more bytes than the file holds");
      return Result::Damaged;
    }
  }
  qint64 end = length;
  if (Result r = trimTail(s, pos, &end, problem); r != Result::Ok) return r;
  ranges->append(Range{pos, end - pos});
  return Result::Ok;
}

struct Box {
  QByteArray type;
  qint64 header = 0;
  qint64 size = 0;
};

// Reads the header of the box at pos, which must end by end.
Result readBox(TagLib::IOStream *s, qint64 pos, qint64 end, Box *box, QString *problem) {
  const QByteArray h = readAt(s, pos, 16);
  if (h.size() < 8) return Result::Unreadable;
  box->size = qFromBigEndian<quint32>(h.constData());
  box->header = 8;
  if (box->size == 1) {
    if (h.size() < 16) return Result::Unreadable;
    box->size = qint64(qFromBigEndian<quint64>(h.constData() + 8));
    box->header = 16;
  } else if (box->size == 0) {
    box->size = end - pos;
  }
  if (box->size < box->header) return Result::Unreadable;
  if (pos + box->size > end) {
    if (problem) *problem = QStringLiteral("a box claims more bytes than the file holds");
    return Result::Damaged;
  }
  box->type = h.mid(4, 4);
  return Result::Ok;
}

Result locateMp4(TagLib::IOStream *s, qint64 length, QList<Range> *ranges, QString *problem,
                 QList<Range> *essentials) {
  for (qint64 pos = 0; pos < length;) {
    Box box;
    if (Result r = readBox(s, pos, length, &box, problem); r != Result::Ok) return r;
    if (box.type == "mdat") ranges->append(Range{pos + box.header, box.size - box.header});
    if (box.type == "moov") {
      // Tags live in the user data; padding may shrink or grow around it.
      const qint64 end = pos + box.size;
      for (qint64 at = pos + box.header; at < end;) {
        Box child;
        if (readBox(s, at, end, &child, nullptr) != Result::Ok) {
          essentials->clear();  // not known: the caller checks the length another way
          break;
        }
        if (child.type != "udta" && child.type != "free" && child.type != "skip")
          essentials->append(Range{at, child.size});
        at += child.size;
      }
    }
    pos += box.size;
  }
  return ranges->isEmpty() ? Result::Unreadable : Result::Ok;
}

Result locateRiff(TagLib::IOStream *s, qint64 length, bool bigEndian, const QByteArray &audioId,
                  const QByteArray &formatId, QList<Range> *ranges, QString *problem,
                  QList<Range> *essentials) {
  const QByteArray head = readAt(s, 0, 12);
  if (head.size() < 12) return Result::Unreadable;
  for (qint64 pos = 12; pos + 8 <= length;) {
    const QByteArray h = readAt(s, pos, 8);
    const qint64 size = bigEndian ? qFromBigEndian<quint32>(h.constData() + 4)
                                  : qFromLittleEndian<quint32>(h.constData() + 4);
    if (pos + 8 + size > length) {
      if (problem)
        *problem = QStringLiteral("its \"%1\" chunk claims more bytes than the file holds")
                       .arg(QString::fromLatin1(h.left(4)));
      return Result::Damaged;
    }
    if (h.left(4) == audioId) ranges->append(Range{pos + 8, size});
    if (h.left(4) == formatId) essentials->append(Range{pos, 8 + size});
    pos += 8 + size + (size & 1);
  }
  return ranges->isEmpty() ? Result::Unreadable : Result::Ok;
}

// Ogg: the bodies of the pages that follow the header packets. Header packets end on pages
// of granule position 0; a long one (a big comment) runs over pages of granule -1 (no packet
// ends there) before that, which belong to the header too. Rewriting the comment packet
// renumbers later pages, so page headers may change; their bodies may not.
Result locateOgg(TagLib::IOStream *s, qint64 length, QList<Range> *ranges, QString *problem,
                 QList<Range> *essentials) {
  QList<Range> pending;  // pages of granule -1 not yet known to be header or audio
  Range lastHeader;
  for (qint64 pos = 0; pos < length;) {
    const QByteArray h = readAt(s, pos, 27);
    if (h.size() < 27 || !h.startsWith("OggS")) return Result::Unreadable;
    const qint64 granule = qFromLittleEndian<qint64>(h.constData() + 6);
    const int segments = uchar(h[26]);
    const QByteArray table = readAt(s, pos + 27, segments);
    if (table.size() < segments) return Result::Damaged;
    qint64 body = 0;
    for (char c : table) body += uchar(c);
    const qint64 bodyStart = pos + 27 + segments;
    if (bodyStart + body > length) {
      if (problem) *problem = QStringLiteral("an Ogg page claims more bytes than the file holds");
      return Result::Damaged;
    }
    // The stream's format is in its first page, its length in the last page's granule.
    if (pos == 0) essentials->append(Range{0, 27 + segments + body});
    lastHeader = Range{pos, 27 + segments};
    if (granule == 0) {
      pending.clear();
    } else if (body > 0) {
      pending.append(Range{bodyStart, body});
      if (granule != -1) {
        ranges->append(pending);
        pending.clear();
      }
    }
    pos = bodyStart + body;
  }
  ranges->append(pending);
  if (lastHeader.offset > 0) essentials->append(lastHeader);
  return Result::Ok;
}

}  // namespace

Result QMKAudioPayload::locate(TagLib::IOStream *stream, int fileType, QList<Range> *ranges,
                               QString *problem, QList<Range> *essentials) {
  ranges->clear();
  QList<Range> ignored;
  if (!essentials) essentials = &ignored;
  essentials->clear();
  const qint64 length = stream->length();
  switch (fileType) {
    case QMKAudioFile::MPEG:
    case QMKAudioFile::APE:
      return locateMpegLike(stream, length, ranges, problem);
    case QMKAudioFile::FLAC:
      return locateFlac(stream, length, ranges, problem, essentials);
    case QMKAudioFile::MP4:
      return locateMp4(stream, length, ranges, problem, essentials);
    case QMKAudioFile::WAV:
      return locateRiff(stream, length, false, "data", "fmt ", ranges, problem, essentials);
    case QMKAudioFile::AIFF:
      return locateRiff(stream, length, true, "SSND", "COMM", ranges, problem, essentials);
    case QMKAudioFile::Ogg:
      return locateOgg(stream, length, ranges, problem, essentials);
    default:
      return Result::Unreadable;
  }
}

QByteArray QMKAudioPayload::fingerprint(TagLib::IOStream *stream, const QList<Range> &ranges) {
  constexpr qint64 kWhole = 4 << 20, kSample = 16 << 10, kSamples = 64;
  qint64 total = 0;
  for (const Range &r : ranges) total += r.length;
  // Fingerprints are compared within one save only: a fast hash of this process (many
  // times quicker than a cryptographic one over a few MB) is enough to catch damage.
  size_t hash = qHash(total);
  // Positions are in the concatenated payload, and each block is hashed whole, so the same
  // audio at other offsets fingerprints the same.
  auto feed = [&](qint64 at, qint64 length) {
    QByteArray block;
    block.reserve(length);
    qint64 base = 0;
    for (const Range &r : ranges) {
      if (length <= 0) break;
      if (at < base + r.length) {
        const qint64 n = std::min(length, base + r.length - at);
        block += readAt(stream, r.offset + (at - base), n);
        at += n;
        length -= n;
      }
      base += r.length;
    }
    hash = qHashBits(block.constData(), size_t(block.size()), hash);
  };
  if (total <= kWhole) {
    feed(0, total);
  } else {
    for (qint64 i = 0; i < kSamples; ++i) feed((total - kSample) * i / (kSamples - 1), kSample);
  }
  return QByteArray::number(total) + ':' + QByteArray::number(quint64(hash), 16);
}

bool QMKAudioPayload::sameBytes(TagLib::IOStream *a, TagLib::IOStream *b,
                                const QList<Range> &ranges) {
  for (const Range &r : ranges)
    if (readAt(a, r.offset, r.length) != readAt(b, r.offset, r.length)) return false;
  return true;
}

bool QMKAudioPayload::overlaps(const QList<Range> &ranges, qint64 offset, qint64 length) {
  for (const Range &r : ranges)
    if (offset < r.offset + r.length && r.offset < offset + length) return true;
  return false;
}
