#pragma once

#include <memory>

namespace TagLib {
class IOStream;
namespace Ogg {
class File;
class XiphComment;
}  // namespace Ogg
}  // namespace TagLib

// The codec inside an Ogg stream, told the same way by everything that opens Ogg files
// (the reader, the writer, the save check, the picture fetcher).
namespace QMKOggCodec {

// eumFileSubType of an Ogg file. New codecs take new numbers; the numbers never change.
enum SubType { None = 0, FLAC = 1, Vorbis = 2, Speex = 3, Opus = 4 };

// The TagLib file of the codec in stream: FLAC, Vorbis, Speex, then Opus are tried, each
// reading audio properties (average style); the first that has them wins. Null (and None
// in *subType) for any other content.
std::unique_ptr<TagLib::Ogg::File> open(TagLib::IOStream *stream, int *subType);

// The codec's comment; null for a null file.
TagLib::Ogg::XiphComment *commentOf(TagLib::Ogg::File *file);

// Saves the file. Ogg FLAC goes through a rewrite of its comment block that keeps the
// block's last-block flag, which the library's own save drops.
bool save(TagLib::Ogg::File *file, int subType);

}  // namespace QMKOggCodec
