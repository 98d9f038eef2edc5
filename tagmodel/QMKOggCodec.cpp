/*
 * Opens an Ogg stream by trying four TagLib codec file classes in a fixed order, and reports the
 * one that matched through an int sub-type. It also returns that file's Xiph comment and saves the
 * file. Callers hand the sub-type from open back to save. That value picks the save path: Ogg FLAC
 * rewrites its comment block itself, and every other codec uses the library's own save.
 */
#include "tagmodel/QMKOggCodec.h"

#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

namespace QMKOggCodec {

namespace {

template <class CodecFile>
std::unique_ptr<TagLib::Ogg::File> tryCodec(TagLib::IOStream *stream) {
  // Rewinds first, so each codec starts at the first byte whatever an earlier attempt or caller
  // read.
  stream->seek(0);
  auto file = std::make_unique<CodecFile>(stream, true, TagLib::AudioProperties::Average);
  // A codec counts only when it parses and yields audio properties; otherwise null is returned so
  // open tries the next one.
  if (!file->isValid() || !file->audioProperties()) return nullptr;
  return file;
}

// Ogg FLAC: the library rewrites the comment block without its last-block flag, so a
// comment that ends the metadata leaves a stream no decoder accepts. Rewrite the block
// with its flag kept and let the container save the pages.
bool saveOggFlac(TagLib::Ogg::FLAC::File *file) {
  TagLib::Ogg::XiphComment *comment = file->tag();
  if (!comment) return false;
  constexpr unsigned kMaxHeaderPackets = 128;
  // Packet 0 is skipped; the cap of 127 packets bounds the search when no block ends it.
  for (unsigned i = 1; i < kMaxHeaderPackets; ++i) {
    const TagLib::ByteVector block = file->packet(i);
    if (block.isEmpty()) return false;
    // The low 7 bits hold the block kind, where 4 is the comment block; the top bit marks the last
    // block.
    const unsigned char kind = static_cast<unsigned char>(block[0]) & 0x7f;
    const bool last = (static_cast<unsigned char>(block[0]) & 0x80) != 0;
    if (kind == 4) {
      const TagLib::ByteVector data = comment->render(false);
      // The block length field has 24 bits.
      if (data.size() >= (1u << 24)) return false;
      // fromUInt gives 4 big-endian bytes, and the first is replaced by kind and flag; for
      // example, 300 bytes ending the metadata give 0x84 0x00 0x01 0x2C.
      TagLib::ByteVector rewritten = TagLib::ByteVector::fromUInt(data.size());
      rewritten[0] = static_cast<char>(4 | (last ? 0x80 : 0));
      rewritten.append(data);
      file->setPacket(i, rewritten);
      // The qualified call skips the FLAC file's own save, which would render the block again
      // without the flag.
      return file->TagLib::Ogg::File::save();
    }
    // An empty packet, the last block or kind 127 without a comment block means failure.
    if (last || kind == 0x7f) return false;  // no comment block to rewrite
  }
  return false;
}

}  // namespace

std::unique_ptr<TagLib::Ogg::File> open(TagLib::IOStream *stream, int *subType) {
  *subType = None;
  if (!stream || !stream->isOpen()) return nullptr;
  if (auto file = tryCodec<TagLib::Ogg::FLAC::File>(stream)) {
    *subType = FLAC;
    return file;
  }
  if (auto file = tryCodec<TagLib::Ogg::Vorbis::File>(stream)) {
    *subType = Vorbis;
    return file;
  }
  if (auto file = tryCodec<TagLib::Ogg::Speex::File>(stream)) {
    *subType = Speex;
    return file;
  }
  if (auto file = tryCodec<TagLib::Ogg::Opus::File>(stream)) {
    *subType = Opus;
    return file;
  }
  return nullptr;
}

TagLib::Ogg::XiphComment *commentOf(TagLib::Ogg::File *file) {
  return file ? dynamic_cast<TagLib::Ogg::XiphComment *>(file->tag()) : nullptr;
}

bool save(TagLib::Ogg::File *file, int subType) {
  if (!file) return false;
  // The static_cast relies on sub-type FLAC coming only from open's Ogg FLAC match.
  return subType == FLAC ? saveOggFlac(static_cast<TagLib::Ogg::FLAC::File *>(file)) : file->save();
}

}  // namespace QMKOggCodec
