/*
 * Turns picture bytes found while a tag is parsed or written into Artwork that either keeps the
 * bytes or can read them back from the file later. A reader's Scope and a writer's Parsed each
 * push themselves onto a per-thread stack. parsedPicture checks the innermost Scope to choose
 * between keeping the bytes and recording format, size and a Fingerprint together with a fetch
 * closure. A later fetch first searches the thread's Parsed stack, then reopens the file
 * read-only, parses the tag of the recorded container again and returns the picture whose size and
 * fingerprint match, trying the recorded index first. Each fetch that does not find the picture on
 * the Parsed stack adds one to a shared atomic counter, whether or not the file then opens.
 */
#include "tagmodel/QMKTagPictureSource.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/tbytevectorlist.h>
#include <taglib/tfilestream.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>
#include <QHashFunctions>
#include <QImageReader>
#include <algorithm>
#include <memory>
#include <vector>

#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKOggCodec.h"
#include "tagmodel/QMKTagLibString.h"

namespace {

// Innermost Scope of this thread; each Scope saves the previous value and restores it when
// destroyed, so nested Scopes form a stack.
thread_local const QMKTagPictureSource::Scope *tCurrentScope = nullptr;
// Innermost Parsed of this thread, chained through previous() in the same way; a fetch on another
// thread never sees it.
thread_local const QMKTagPictureSource::Parsed *tParsed = nullptr;
// Shared by all threads and read by fetchCount().
std::atomic<quint64> gFetchCount{0};

// Maps the container to the QMKAudioFile type that QMKFileOpening expects; MonkeysAudio becomes
// APE, and a value outside the enum gives None.
int fileTypeOf(QMKTagPictureSource::Container container) {
  switch (container) {
    case QMKTagPictureSource::MPEG:
      return QMKAudioFile::MPEG;
    case QMKTagPictureSource::FLAC:
      return QMKAudioFile::FLAC;
    case QMKTagPictureSource::WAV:
      return QMKAudioFile::WAV;
    case QMKTagPictureSource::AIFF:
      return QMKAudioFile::AIFF;
    case QMKTagPictureSource::MonkeysAudio:
      return QMKAudioFile::APE;
    case QMKTagPictureSource::MP4:
      return QMKAudioFile::MP4;
    case QMKTagPictureSource::Ogg:
      return QMKAudioFile::Ogg;
  }
  return QMKAudioFile::None;
}

// Tells a picture again without keeping or hashing all its bytes: length plus a hash of
// both ends and the middle (pictures of one encoder often share their first bytes).
struct Fingerprint {
  qsizetype size = 0;
  size_t hash = 0;

  // Hashes three windows of at most 256 bytes: the start, the middle and the end. For a 1000-byte
  // picture these are [0,256), [372,628) and [744,1000). For a picture under 256 bytes all three
  // cover the whole buffer.
  static Fingerprint of(const char *data, qsizetype size) {
    constexpr qsizetype kEdge = 256;
    const qsizetype edge = std::min(size, kEdge);
    Fingerprint fp;
    fp.size = size;
    // The two later hashes are multiplied by different factors, so the XOR does not cancel when
    // windows hold equal bytes, as they do for short pictures.
    fp.hash = qHash(QByteArrayView(data, edge), 0) ^
              (qHash(QByteArrayView(data + (size - edge) / 2, edge), 0) * 17u) ^
              (qHash(QByteArrayView(data + size - edge, edge), 0) * 31u);
    return fp;
  }
  static Fingerprint of(const TagLib::ByteVector &bytes) {
    return of(bytes.data(), qsizetype(bytes.size()));
  }
  // The size is compared first, so bytes of another length are rejected without being hashed.
  bool matches(const TagLib::ByteVector &bytes) const {
    if (qsizetype(bytes.size()) != size) return false;
    const Fingerprint other = of(bytes);
    return other.hash == hash;
  }
};

// An empty format marks "not a readable picture"; size is the nominal pixel size from the header.
struct Header {
  QByteArray format;
  QSize size;
  bool isNull() const { return format.isEmpty(); }
};

// Big-endian readers. The caller must ensure that 2 or 4 bytes are readable at p.
quint16 be16(const uchar *p) {
  return quint16(p[0] << 8 | p[1]);
}
quint32 be32(const uchar *p) {
  return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

bool canDecode(const QByteArray &format) {
  // Qt's list of formats is fetched once, on the first call, and reused afterwards.
  static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
  return formats.contains(format);
}

// JPEG and PNG (nearly every cover) are told by their first bytes; anything else asks Qt.
Header quickHeader(const uchar *p, qsizetype n) {
  // The PNG signature. The first chunk must be IHDR, whose length field fills bytes 8 to 11, so
  // the chunk type is at 12 and the big-endian width and height are at 16 and 20. This is why 24
  // bytes are required.
  static const uchar png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n >= 24 && std::equal(png, png + 8, p) && std::equal(p + 12, p + 16, "IHDR")) {
    const QSize size(int(be32(p + 16)), int(be32(p + 20)));
    // A PNG header with zero width or height, or one Qt cannot decode, is rejected here. Other
    // readers are not tried.
    if (size.width() > 0 && size.height() > 0 && canDecode("png")) return {"png", size};
    return {};
  }
  // A JPEG starts with the start-of-image marker FF D8; segments follow from offset 2.
  if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) {
    // Walk the marker segments up to the first start-of-frame, which holds the size.
    qsizetype pos = 2;
    while (pos + 4 <= n) {
      // Any byte that is not a marker prefix here means the walk has lost its place, so the probe
      // gives up.
      if (p[pos] != 0xFF) return {};
      const uchar marker = p[pos + 1];
      if (marker == 0xFF) {
        ++pos;  // fill byte
        continue;
      }
      // These markers stand alone without a length field, so only the two marker bytes are
      // skipped.
      if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        pos += 2;
        continue;
      }
      // The length counts its own two bytes but not the marker. A segment at pos therefore ends at
      // pos + 2 + length.
      const qsizetype length = be16(p + pos + 2);
      // C4, C8 and CC share the start-of-frame range but do not carry a frame header, so they are
      // excluded.
      const bool startOfFrame =
          marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (startOfFrame) {
        // The frame header has precision at pos+4, height at pos+5 and width at pos+7. Reading the
        // width needs bytes through pos+8.
        if (pos + 9 > n) return {};
        // QSize takes width first, so the width at pos+7 comes before the height at pos+5.
        const QSize size(be16(p + pos + 7), be16(p + pos + 5));
        if (size.width() > 0 && size.height() > 0 && canDecode("jpeg")) return {"jpeg", size};
        return {};
      }
      // End of image, or start of scan reached before any frame header, means there is no size to
      // read. A length under 2 would not move the walk forward.
      if (marker == 0xD9 || marker == 0xDA || length < 2) return {};
      pos += 2 + length;
    }
  }
  return {};
}

// Format and nominal size from the image header, without copying or decoding the bytes;
// null when the bytes are not a picture Qt can read.
Header probe(const char *data, qsizetype size) {
  if (size <= 0) return {};
  const Header quick = quickHeader(reinterpret_cast<const uchar *>(data), size);
  if (!quick.isNull()) return quick;
  // fromRawData wraps the caller's buffer without copying. The Artwork built here is used only for
  // its format and size and does not outlive the call.
  const Artwork art = Artwork::fromData(QByteArray::fromRawData(data, size));
  if (art.isNull()) return {};
  return {art.format(), art.size()};
}

Header probe(const TagLib::ByteVector &bytes) {
  return probe(bytes.data(), qsizetype(bytes.size()));
}

// A picture whose bytes stay in the file: fetch(fingerprint) reads them again.
template <class Fetch>
Artwork onDisk(const Header &header, Fingerprint fp, Fetch fetch) {
  // The picture's byte count is taken from the fingerprint, so no copy of the bytes is kept.
  const qint64 byteCount = fp.size;
  return Artwork::fromSource(
      header.format, header.size, [fp, fetch = std::move(fetch)] { return fetch(fp); }, byteCount);
}

// The picture at index when it is still the one recorded; should the file have been
// rewritten since (another object's save), any of the count pictures holding the same
// bytes will do. Anything else gives nothing rather than another picture.
template <class At>
QByteArray pickMatching(unsigned count, int index, const Fingerprint &fp, At at) {
  // A negative index, or one past the current count, skips the direct check and goes straight to
  // the scan.
  if (index >= 0 && unsigned(index) < count) {
    const TagLib::ByteVector bytes = at(unsigned(index));
    if (fp.matches(bytes)) return QMKTagLib::toQByteArray(bytes);
  }
  // The scan may return the picture at the recorded index again; that is harmless, because it has
  // already failed to match.
  for (unsigned i = 0; i < count; ++i) {
    const TagLib::ByteVector bytes = at(i);
    if (fp.matches(bytes)) return QMKTagLib::toQByteArray(bytes);
  }
  return {};
}

// Parses the stream as the container and hands its ID3v2 tag (or null) to use.
template <class Use>
auto withID3v2Tag(TagLib::IOStream *stream, QMKTagPictureSource::Container container, Use use) {
  // Every parse passes false for audio properties, since only the tag is needed.
  auto *factory = TagLib::ID3v2::FrameFactory::instance();
  switch (container) {
    case QMKTagPictureSource::MPEG: {
      TagLib::MPEG::File file(stream, factory, false);
      return use(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
    }
    case QMKTagPictureSource::FLAC: {
      TagLib::FLAC::File file(stream, factory, false);
      return use(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
    }
    case QMKTagPictureSource::WAV: {
      TagLib::RIFF::WAV::File file(stream, false);
      return use(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
    }
    case QMKTagPictureSource::AIFF: {
      TagLib::RIFF::AIFF::File file(stream, false);
      // For AIFF, TagLib's tag() is the ID3v2 tag itself; hasID3v2Tag() guards it.
      return use(file.hasID3v2Tag() ? file.tag() : nullptr);
    }
    // These containers reach this function with no ID3v2 tag to offer, so use receives null.
    case QMKTagPictureSource::MonkeysAudio:
    case QMKTagPictureSource::MP4:
    case QMKTagPictureSource::Ogg:
      break;
  }
  return use(nullptr);
}

template <class Use>
auto withAPETag(const QString &path, QMKTagPictureSource::Container container, Use use) {
  // The stream is opened from the path on every call; if it cannot be opened, use receives null.
  const auto stream = QMKFileOpening::openForReading(path, fileTypeOf(container), nullptr);
  if (!stream) return use(nullptr);
  // Only MPEG and Monkey's Audio files are parsed for an APE tag; every other container gives
  // null.
  if (container == QMKTagPictureSource::MPEG) {
    TagLib::MPEG::File file(stream.get(), TagLib::ID3v2::FrameFactory::instance(), false);
    return use(file.hasAPETag() ? file.APETag() : nullptr);
  }
  if (container == QMKTagPictureSource::MonkeysAudio) {
    TagLib::APE::File file(stream.get(), false);
    return use(file.hasAPETag() ? file.APETag() : nullptr);
  }
  return use(nullptr);
}

// The picture from a parse of the file some caller already holds; empty when there is
// none or it lacks the picture.
QByteArray fromParsed(const QString &path, QMKTagPictureSource::Place place, int index,
                      const Fingerprint &fp) {
  // Searches from the innermost Parsed outwards. A Parsed for the same file and place that lacks a
  // match does not stop the search.
  for (const QMKTagPictureSource::Parsed *p = tParsed; p; p = p->previous()) {
    if (p->place != place || p->path != path) continue;
    const TagLib::ByteVectorList &pictures = p->pictures;
    const QByteArray found =
        pickMatching(unsigned(pictures.size()), index, fp, [&](unsigned i) { return pictures[i]; });
    if (!found.isEmpty()) return found;
  }
  return {};
}

// The picture at index (or one with the same bytes) from a parse the caller already holds,
// or else from the pictures picturesIn takes from the file, opened read-only.
template <class PicturesIn>
QByteArray fetchPicture(const QString &path, int fileType, QMKTagPictureSource::Place place,
                        int index, const Fingerprint &fp, PicturesIn picturesIn) {
  if (QByteArray parsed = fromParsed(path, place, index, fp); !parsed.isEmpty()) return parsed;
  // Counted here, before the file is opened, so failed opens are also counted.
  ++gFetchCount;
  // The file may have been replaced since it was read: it is checked again.
  const auto stream = QMKFileOpening::openForReading(path, fileType, nullptr);
  if (!stream) return {};
  const std::vector<TagLib::ByteVector> pictures = picturesIn(stream.get());
  return pickMatching(unsigned(pictures.size()), index, fp,
                      [&](unsigned i) { return pictures[i]; });
}

QByteArray fetchID3(const QString &path, QMKTagPictureSource::Container container, int index,
                    const Fingerprint &fp) {
  return fetchPicture(path, fileTypeOf(container), QMKTagPictureSource::ID3Frames, index, fp,
                      [&](TagLib::IOStream *s) {
                        return withID3v2Tag(s, container, [](TagLib::ID3v2::Tag *tag) {
                          std::vector<TagLib::ByteVector> out;
                          if (!tag) return out;
                          for (TagLib::ID3v2::Frame *frame : tag->frameList("APIC")) {
                            // A frame that is not an AttachedPictureFrame adds an empty entry, so
                            // positions in out still line up with apicIndex.
                            auto *pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
                            out.push_back(pic ? pic->picture() : TagLib::ByteVector());
                          }
                          return out;
                        });
                      });
}

QByteArray fetchFlacPicture(const QString &path, int index, const Fingerprint &fp) {
  return fetchPicture(path, QMKAudioFile::FLAC, QMKTagPictureSource::FlacBlocks, index, fp,
                      [](TagLib::IOStream *s) {
                        std::vector<TagLib::ByteVector> out;
                        TagLib::FLAC::File file(s, TagLib::ID3v2::FrameFactory::instance(), false);
                        // An invalid FLAC parse yields no pictures, and the fetch then returns
                        // empty.
                        if (file.isValid())
                          for (TagLib::FLAC::Picture *picture : file.pictureList())
                            out.push_back(picture->data());
                        return out;
                      });
}

QByteArray fetchMp4Cover(const QString &path, int index, const Fingerprint &fp) {
  return fetchPicture(path, QMKAudioFile::MP4, QMKTagPictureSource::Mp4Covers, index, fp,
                      [](TagLib::IOStream *s) {
                        std::vector<TagLib::ByteVector> out;
                        TagLib::MP4::File file(s, false);
                        const TagLib::MP4::Tag *tag = file.isValid() ? file.tag() : nullptr;
                        if (!tag) return out;
                        const TagLib::MP4::ItemMap &items = tag->itemMap();
                        // Only the "covr" item is read. Its cover list order is what coverIndex
                        // refers to.
                        const auto it = items.find("covr");
                        if (it != items.end())
                          for (const TagLib::MP4::CoverArt &cover : it->second.toCoverArtList())
                            out.push_back(cover.data());
                        return out;
                      });
}

QByteArray fetchOggPicture(const QString &path, int index, const Fingerprint &fp) {
  return fetchPicture(path, QMKAudioFile::Ogg, QMKTagPictureSource::OggPictures, index, fp,
                      [](TagLib::IOStream *s) {
                        std::vector<TagLib::ByteVector> out;
                        int subType = 0;
                        // subType is filled by the open call and is not used here; commentOf
                        // receives whatever pointer open returned.
                        const std::unique_ptr<TagLib::Ogg::File> file =
                            QMKOggCodec::open(s, &subType);
                        if (TagLib::Ogg::XiphComment *comment = QMKOggCodec::commentOf(file.get()))
                          for (TagLib::FLAC::Picture *picture : comment->pictureList())
                            out.push_back(picture->data());
                        return out;
                      });
}

QByteArray fetchAPE(const QString &path, QMKTagPictureSource::Container container,
                    const QString &itemKey, const Fingerprint &fp) {
  // The APE path never consults the Parsed stack, so every call is counted.
  ++gFetchCount;
  return withAPETag(path, container, [&](TagLib::APE::Tag *tag) -> QByteArray {
    if (!tag) return {};
    const auto &items = tag->itemListMap();
    // The item is looked up by the upper-case form of its key.
    const auto it = items.find(QMKTagLib::toTString(itemKey).upper());
    if (it == items.end()) return {};
    const TagLib::ByteVector bytes = it->second.binaryData();
    // There is no index to fall back on: if the single named item no longer matches, nothing is
    // returned.
    return fp.matches(bytes) ? QMKTagLib::toQByteArray(bytes) : QByteArray();
  });
}

}  // namespace

// The constructor makes this Scope the thread's current one. Scopes must be destroyed in the
// reverse order of creation, or the stack would point at a destroyed object.
QMKTagPictureSource::Scope::Scope(const QString &path, Container container)
    : path(path), container(container), previous_(tCurrentScope) {
  tCurrentScope = this;
}

QMKTagPictureSource::Scope::~Scope() {
  tCurrentScope = previous_;
}

const QMKTagPictureSource::Scope *QMKTagPictureSource::current() {
  return tCurrentScope;
}

// Keeps only a reference to pictures, which the caller must keep alive and unchanged while the
// Parsed exists.
QMKTagPictureSource::Parsed::Parsed(const QString &path, Place place,
                                    const TagLib::ByteVectorList &pictures)
    : path(path), place(place), pictures(pictures), previous_(tParsed) {
  tParsed = this;
}

QMKTagPictureSource::Parsed::~Parsed() {
  tParsed = previous_;
}

// A picture met while a file is parsed: on disk while a scope names the file, whose fetch
// fetchIn(scope) makes; otherwise (a tag not read from a file) its bytes are kept.
namespace {

using Scope = QMKTagPictureSource::Scope;

// fetchIn receives the current Scope and returns the closure that the Artwork calls later.
template <class FetchIn>
Artwork parsedPicture(const TagLib::ByteVector &bytes, FetchIn fetchIn) {
  const Header header = probe(bytes);
  // Bytes that are not an image give a null Artwork in both modes, so nothing is kept for them.
  if (header.isNull()) return {};
  const Scope *scope = QMKTagPictureSource::current();
  // Without a Scope there is no file to return to, so the bytes are copied into the Artwork.
  if (!scope) return Artwork::fromData(QMKTagLib::toQByteArray(bytes));
  return onDisk(header, Fingerprint::of(bytes), fetchIn(*scope));
}

// A picture a writer has just put in a file, fetched from it again by fetch.
template <class Fetch>
Artwork writtenPicture(const QByteArray &bytes, Fetch fetch) {
  const Header header = probe(bytes.constData(), bytes.size());
  if (header.isNull()) return {};
  return onDisk(header, Fingerprint::of(bytes.constData(), bytes.size()), std::move(fetch));
}

}  // namespace

Artwork QMKTagPictureSource::id3Picture(const TagLib::ByteVector &bytes, int apicIndex) {
  return parsedPicture(bytes, [apicIndex](const Scope &scope) {
    // The path and container are copied out of the Scope, so the closure stays valid after the
    // Scope is destroyed.
    return [path = scope.path, container = scope.container, apicIndex](const Fingerprint &fp) {
      return fetchID3(path, container, apicIndex, fp);
    };
  });
}

Artwork QMKTagPictureSource::apeCover(const TagLib::ByteVector &bytes, const QString &itemKey) {
  // itemKey is captured by reference only for this immediate call; the inner closure keeps its own
  // copy.
  return parsedPicture(bytes, [&itemKey](const Scope &scope) {
    return [path = scope.path, container = scope.container, itemKey](const Fingerprint &fp) {
      return fetchAPE(path, container, itemKey, fp);
    };
  });
}

Artwork QMKTagPictureSource::flacPicture(const TagLib::ByteVector &bytes, int blockIndex) {
  return parsedPicture(bytes, [blockIndex](const Scope &scope) {
    return [path = scope.path, blockIndex](const Fingerprint &fp) {
      return fetchFlacPicture(path, blockIndex, fp);
    };
  });
}

Artwork QMKTagPictureSource::mp4Cover(const TagLib::ByteVector &bytes, int coverIndex) {
  return parsedPicture(bytes, [coverIndex](const Scope &scope) {
    return [path = scope.path, coverIndex](const Fingerprint &fp) {
      return fetchMp4Cover(path, coverIndex, fp);
    };
  });
}

Artwork QMKTagPictureSource::writtenID3Picture(const QString &path, Container container,
                                               const TagLib::ByteVector &bytes, const QSize &size,
                                               int apicIndex) {
  // Empty bytes give a null Artwork before any probing.
  if (bytes.isEmpty()) return {};
  // Kept frames hold their own format (a PNG stays a PNG); new ones hold JPEG.
  Header header = probe(bytes);
  if (header.isNull()) return {};
  // When the probe gives no valid size, the size supplied by the caller is used instead.
  if (!header.size.isValid()) header.size = size;
  return onDisk(header, Fingerprint::of(bytes),
                [path, container, apicIndex](const Fingerprint &fp) {
                  return fetchID3(path, container, apicIndex, fp);
                });
}

Artwork QMKTagPictureSource::writtenFlacPicture(const QString &path, const QByteArray &bytes,
                                                int blockIndex) {
  // Unlike the parse-time functions, these do not look at the Scope: the path is given directly
  // and the Artwork always points at the file.
  return writtenPicture(bytes, [path, blockIndex](const Fingerprint &fp) {
    return fetchFlacPicture(path, blockIndex, fp);
  });
}

Artwork QMKTagPictureSource::writtenMp4Cover(const QString &path, const QByteArray &bytes,
                                             int coverIndex) {
  return writtenPicture(bytes, [path, coverIndex](const Fingerprint &fp) {
    return fetchMp4Cover(path, coverIndex, fp);
  });
}

Artwork QMKTagPictureSource::oggPicture(const TagLib::ByteVector &bytes, int pictureIndex) {
  return parsedPicture(bytes, [pictureIndex](const Scope &scope) {
    return [path = scope.path, pictureIndex](const Fingerprint &fp) {
      return fetchOggPicture(path, pictureIndex, fp);
    };
  });
}

Artwork QMKTagPictureSource::writtenOggPicture(const QString &path, const QByteArray &bytes,
                                               int pictureIndex) {
  return writtenPicture(bytes, [path, pictureIndex](const Fingerprint &fp) {
    return fetchOggPicture(path, pictureIndex, fp);
  });
}

// A plain atomic load; the value only increases while the process runs.
quint64 QMKTagPictureSource::fetchCount() {
  return gFetchCount.load();
}
