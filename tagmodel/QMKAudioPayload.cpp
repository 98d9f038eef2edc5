#include "tagmodel/QMKAudioPayload.h"

#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegheader.h>
#include <taglib/tiostream.h>

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <memory>

#include "tagmodel/QMKAudioFile.h"

namespace {

using Range = QMKAudioPayload::Range;
using Result = QMKAudioPayload::Result;

QByteArray readAt(TagLib::IOStream *s, qint64 offset, qint64 length) {
  s->seek(long(offset));
  const TagLib::ByteVector v = s->readBlock(static_cast<unsigned long>(length));
  return QByteArray(v.data(), int(v.size()));
}

// A four-byte id as text, whatever bytes it holds: non-printable ones as \xNN.
QString printableId(const QByteArray &id) {
  QString out;
  for (char c : id) {
    const uchar u = uchar(c);
    if (u >= 0x20 && u < 0x7f && u != '\\')
      out += QLatin1Char(c);
    else
      out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
  }
  return out;
}

void say(QString *problem, const QString &text) {
  if (problem) *problem = text;
}

quint32 syncSafe(const QByteArray &b, int at) {
  return (quint32(uchar(b[at]) & 0x7f) << 21) | (quint32(uchar(b[at + 1]) & 0x7f) << 14) |
         (quint32(uchar(b[at + 2]) & 0x7f) << 7) | quint32(uchar(b[at + 3]) & 0x7f);
}

// Whether the ID3v2 tag of size bytes at start holds, past its frames, something that is
// no padding but MPEG audio: a size grown over the audio, which a save would cut. Tags
// whose frames are unsynchronised as a whole are not looked into.
bool audioInPadding(TagLib::IOStream *s, qint64 start, qint64 size) {
  const QByteArray h = readAt(s, start, 10);
  const int version = uchar(h[3]);
  if (version < 2 || version > 4 || (version < 4 && (uchar(h[5]) & 0x80))) return false;
  const int headerSize = version == 2 ? 6 : 10;
  qint64 pos = start + 10, end = start + size - ((uchar(h[5]) & 0x10) ? 10 : 0);
  if (version > 2 && (uchar(h[5]) & 0x40)) {  // extended header
    const QByteArray e = readAt(s, pos, 4);
    pos += version == 4 ? syncSafe(e, 0) : 4 + qFromBigEndian<quint32>(e.constData());
  }
  while (pos + headerSize <= end) {
    const QByteArray f = readAt(s, pos, headerSize);
    if (f.size() < headerSize || f[0] == 0) break;
    qint64 n = version == 2   ? (qint64(uchar(f[3])) << 16) | (uchar(f[4]) << 8) | uchar(f[5])
               : version == 4 ? syncSafe(f, 4)
                              : qint64(qFromBigEndian<quint32>(f.constData() + 4));
    if (version == 4 && n > 127) {
      // Sizes some writers store as plain integers, read as TagLib reads them: the plain
      // reading when it, and not the sync-safe one, leads to another frame.
      const auto frameAt = [&](qint64 at) {
        const QByteArray id = readAt(s, at, 4);
        return id.size() == 4 && std::all_of(id.begin(), id.end(), [](char c) {
                 return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
               });
      };
      const qint64 plain = qFromBigEndian<quint32>(f.constData() + 4);
      if (!frameAt(pos + 10 + n) && frameAt(pos + 10 + plain)) n = plain;
    }
    if (n > end - pos - headerSize) return false;  // not frames as written: nothing to tell
    pos += headerSize + n;
  }
  // Padding is zeros; a frame header there, followed by another where its length says,
  // is audio. (TagLib tells the headers; its file is made only for such a candidate.)
  std::unique_ptr<TagLib::MPEG::File> file;
  constexpr qint64 kSlice = 64 << 10;
  int candidates = 0;
  for (; pos < end; pos += kSlice) {
    const QByteArray b = readAt(s, pos, std::min(kSlice + 1, end - pos));
    for (qsizetype i = 0; i + 1 < b.size(); ++i) {
      if (uchar(b[i]) != 0xff || (uchar(b[i + 1]) & 0xe0) != 0xe0) continue;
      if (++candidates > 64) return false;  // not padding, but not frames either
      if (!file)
        file =
            std::make_unique<TagLib::MPEG::File>(s, TagLib::ID3v2::FrameFactory::instance(), false);
      if (TagLib::MPEG::Header(file.get(), long(pos + i), true).isValid()) return true;
    }
  }
  return false;
}

// Skips ID3v2 tags at the front; Damaged when one claims more bytes than the file has.
Result skipID3v2(TagLib::IOStream *s, qint64 length, qint64 *start, QString *problem) {
  for (;;) {
    const QByteArray h = readAt(s, *start, 10);
    if (h.size() < 10 || !h.startsWith("ID3") || uchar(h[3]) == 0xff) return Result::Ok;
    qint64 size = 10 + qint64(syncSafe(h, 6)) + ((uchar(h[5]) & 0x10) ? 10 : 0);
    if (size > length - *start) {
      say(problem, QStringLiteral("its ID3v2 tag claims more bytes than the file holds"));
      return Result::Damaged;
    }
    if (audioInPadding(s, *start, size)) {
      say(problem, QStringLiteral("its ID3v2 tag claims bytes that hold audio"));
      return Result::Damaged;
    }
    *start += size;
  }
}

// Whether the items of an APE tag fill [from, to) exactly, count of them: a footer whose size
// was grown (or shrunk) makes them start elsewhere, where no items begin or they end short.
bool apeItemsFit(TagLib::IOStream *s, qint64 from, qint64 to, quint32 count) {
  const qint64 length = to - from;
  if (count > quint64(length) / 11) return false;  // 11 bytes is the smallest item
  const QByteArray items = readAt(s, from, length);
  if (items.size() != length) return false;
  qint64 pos = 0;
  for (quint32 i = 0; i < count; ++i) {
    if (length - pos < 11) return false;
    const qint64 value = qFromLittleEndian<quint32>(items.constData() + pos);
    const qsizetype keyEnd = items.indexOf('\0', qsizetype(pos + 8));
    if (keyEnd < 0) return false;
    const qint64 keyLength = keyEnd - pos - 8;
    if (keyLength < 1 || keyLength > 255) return false;
    for (qint64 k = pos + 8; k < keyEnd; ++k)
      if (uchar(items[qsizetype(k)]) < 0x20 || uchar(items[qsizetype(k)]) > 0x7e) return false;
    if (value > length - keyEnd - 1) return false;
    pos = keyEnd + 1 + value;
  }
  return pos == length;
}

// Trims ID3v1 and APE tags from the end; Damaged when an APE tag's footer does not match
// the bytes before it: its size runs past the start, its header (when it says it has one)
// is not where the size puts it, or its items do not fill it. TagLib trusts the footer's
// size, and a save would cut what a grown one claims.
Result trimTail(TagLib::IOStream *s, qint64 start, qint64 *end, QString *problem) {
  if (*end - start >= 128 && readAt(s, *end - 128, 3) == "TAG") *end -= 128;
  if (*end - start >= 32) {
    const QByteArray f = readAt(s, *end - 32, 32);
    if (f.startsWith("APETAGEX")) {
      const quint32 size = qFromLittleEndian<quint32>(f.constData() + 12);
      const quint32 count = qFromLittleEndian<quint32>(f.constData() + 16);
      const quint32 flags = qFromLittleEndian<quint32>(f.constData() + 20);
      const bool hasHeader = flags & 0x80000000u;
      const qint64 whole = qint64(size) + (hasHeader ? 32 : 0);
      if (size < 32 || whole > *end - start) {
        say(problem, QStringLiteral("its APE tag claims more bytes than the file holds"));
        return Result::Damaged;
      }
      if (hasHeader) {
        const QByteArray h = readAt(s, *end - whole, 32);
        if (!h.startsWith("APETAGEX") || h.mid(12, 8) != f.mid(12, 8)) {
          say(problem, QStringLiteral("its APE tag's footer and header do not agree on its size"));
          return Result::Damaged;
        }
      }
      if (!apeItemsFit(s, *end - size, *end - 32, count)) {
        say(problem, QStringLiteral("its APE tag's size does not match the items it holds"));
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
      say(problem, QStringLiteral("a metadata block claims more bytes than the file holds"));
      return Result::Damaged;
    }
  }
  qint64 end = length;
  if (Result r = trimTail(s, pos, &end, problem); r != Result::Ok) return r;
  // Audio frames follow the metadata at once: a block grown over them would be cut.
  const QByteArray sync = readAt(s, pos, 2);
  if (pos < end && (sync.size() < 2 || uchar(sync[0]) != 0xff || (uchar(sync[1]) & 0xfe) != 0xf8)) {
    say(problem, QStringLiteral("its metadata does not end where its audio frames begin"));
    return Result::Damaged;
  }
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
    const quint64 wide = qFromBigEndian<quint64>(h.constData() + 8);
    // Compared before any sum: a size near 2^64 must not wrap round.
    if (wide > quint64(end - pos)) {
      say(problem, QStringLiteral("a \"%1\" box claims more bytes than the file holds")
                       .arg(printableId(h.mid(4, 4))));
      return Result::Damaged;
    }
    box->size = qint64(wide);
    box->header = 16;
  } else if (box->size == 0) {
    box->size = end - pos;
  }
  if (box->size < box->header) return Result::Unreadable;
  if (box->size > end - pos) {
    say(problem, QStringLiteral("a \"%1\" box claims more bytes than the file holds")
                     .arg(printableId(h.mid(4, 4))));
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
        const Result r = readBox(s, at, end, &child, problem);
        if (r == Result::Damaged) return r;  // a child running past the movie box
        if (r != Result::Ok) {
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
    if (h.size() < 8) break;
    const qint64 size = bigEndian ? qFromBigEndian<quint32>(h.constData() + 4)
                                  : qFromLittleEndian<quint32>(h.constData() + 4);
    // TagLib stops reading chunks at an id that is not printable text: it could neither
    // read nor write the chunks after it.
    for (char c : h.left(4)) {
      if (uchar(c) < 0x20 || uchar(c) > 0x7e) {
        say(problem, QStringLiteral("the chunk at byte %1 has an invalid id \"%2\"")
                         .arg(pos)
                         .arg(printableId(h.left(4))));
        return Result::Damaged;
      }
    }
    if (size > length - pos - 8) {
      say(problem, QStringLiteral("its \"%1\" chunk claims more bytes than the file holds")
                       .arg(printableId(h.left(4))));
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
    if (table.size() < segments) {
      say(problem, QStringLiteral("its last Ogg page is cut short"));
      return Result::Damaged;
    }
    qint64 body = 0;
    for (char c : table) body += uchar(c);
    const qint64 bodyStart = pos + 27 + segments;
    if (bodyStart + body > length) {
      say(problem, QStringLiteral("an Ogg page claims more bytes than the file holds"));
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
