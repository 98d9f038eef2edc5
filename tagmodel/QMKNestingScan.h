#pragma once

#include <QString>

namespace TagLib {
class IOStream;
}

// A bounded look, before TagLib parses a file, at the structures its parsers walk by
// recursion: MP4 boxes (a container box parses its children) and the chapter frames of
// ID3v2 tags (a CHAP or CTOC frame parses the frames embedded in it). Real files nest a
// handful of levels; a file nesting deeper would exhaust the parser's stack, so it is
// refused. The scan is iterative, follows the parsers' own reading of sizes (so a frame or
// box they would see is seen here too), reads headers rather than payloads where it can,
// and never holds more than a bounded amount of decoded data.
namespace QMKNestingScan {

// Deepest container nesting accepted (real files: about ten).
constexpr int kMaxBoxDepth = 32;
// Most boxes a file may hold in its containers and at its top level.
constexpr long kMaxBoxes = 1000000;
// Deepest nesting of chapter frames accepted (real files: one, at most two).
constexpr int kMaxChapterDepth = 8;
// Largest size a compressed chapter frame may expand to.
constexpr long kMaxInflated = 16 << 20;

// False, with a printable reason, when the file of the given type (QMKAudioFile::FileType)
// nests deeper than the parsers can safely follow.
bool check(TagLib::IOStream *stream, int fileType, QString *problem);
// The same for the file open on fd, of the given length, read without moving its offset.
bool check(int fd, qint64 length, int fileType, QString *problem);

}  // namespace QMKNestingScan
