#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>

#include "compnents/Shared/Artwork.h"

namespace TagLib {
class ByteVector;
class ByteVectorList;
}  // namespace TagLib

// Pictures of big libraries stay in their files: while a reader holds a Scope for the file
// it is reading, the pictures it finds are recorded by format, nominal size and position,
// and their bytes are fetched from the file again only when someone asks for them. Without
// a Scope (a tag that does not come from a file on disk) the bytes are kept in memory.
class QMKTagPictureSource {
 public:
  // How to reach the tag inside the file again.
  enum Container { MPEG, FLAC, WAV, AIFF, MonkeysAudio, MP4, Ogg };

  class Scope {
   public:
    Scope(const QString &path, Container container);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

    const QString path;
    const Container container;

   private:
    const Scope *previous_;
  };

  // The innermost Scope of the calling thread, or null.
  static const Scope *current();

  // Where pictures sit in a file.
  enum Place { ID3Frames, FlacBlocks, Mp4Covers, OggPictures };

  // While a writer holds the file at path parsed, the pictures of that file (at place, in
  // order) come from that parse instead of a new read of the file; they are still checked
  // against what was recorded. pictures must outlive the Parsed.
  class Parsed {
   public:
    Parsed(const QString &path, Place place, const TagLib::ByteVectorList &pictures);
    ~Parsed();
    Parsed(const Parsed &) = delete;
    Parsed &operator=(const Parsed &) = delete;

    const QString path;
    const Place place;
    const TagLib::ByteVectorList &pictures;
    const Parsed *previous() const { return previous_; }

   private:
    const Parsed *previous_;
  };

  // The picture held by the index-th APIC frame of the ID3v2 tag being read; a null
  // picture when the bytes are not an image.
  static Artwork id3Picture(const TagLib::ByteVector &bytes, int apicIndex);
  // The binary cover item of the APE tag being read.
  static Artwork apeCover(const TagLib::ByteVector &bytes, const QString &itemKey);
  // The index-th picture block of the FLAC file being read.
  static Artwork flacPicture(const TagLib::ByteVector &bytes, int blockIndex);
  // The index-th cover of the "covr" item of the MP4 file being read.
  static Artwork mp4Cover(const TagLib::ByteVector &bytes, int coverIndex);

  // A picture just written (or kept) as the index-th APIC frame of the file at path; null
  // when bytes are not an image.
  static Artwork writtenID3Picture(const QString &path, Container container,
                                   const TagLib::ByteVector &bytes, const QSize &size,
                                   int apicIndex);
  // A picture just written as the index-th picture block (FLAC) or cover (MP4) of the file
  // at path; null when bytes are not an image.
  static Artwork writtenFlacPicture(const QString &path, const QByteArray &bytes, int blockIndex);
  static Artwork writtenMp4Cover(const QString &path, const QByteArray &bytes, int coverIndex);

  // The index-th METADATA_BLOCK_PICTURE picture of the comment of the Ogg file being read,
  // and one just written there.
  static Artwork oggPicture(const TagLib::ByteVector &bytes, int pictureIndex);
  static Artwork writtenOggPicture(const QString &path, const QByteArray &bytes, int pictureIndex);

  // How many times picture bytes were fetched from files (for tests and benchmarks).
  static quint64 fetchCount();
};
