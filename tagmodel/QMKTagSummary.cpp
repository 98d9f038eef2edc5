/*
 * Reduces an audio stream to a QMKTagSummary: whether TagLib parses it, its length in milliseconds
 * and, when asked, a text rendering of its tags. The rendering is TagLib's property map followed
 * by the raw frames and items of ID3v2, APE and MP4 tags and by FLAC or Xiph pictures. Changes the
 * property map does not show, such as different picture bytes, therefore still alter the string.
 * read picks the TagLib class by fileType, gathers this extra text from the tags that class
 * exposes and passes both to finish.
 */
#include "tagmodel/QMKTagSummary.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <memory>
#include <set>

#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKOggCodec.h"

namespace {

// The bytes themselves, length first: copying a picture costs less than hashing it, and
// two summaries are compared only within one save.
void addBytes(std::string &out, const TagLib::ByteVector &v) {
  // The length prefix keeps neighbouring entries apart: 3 bytes "abc" become "3#abc". Bytes that
  // contain newlines or colons therefore cannot merge with the next field.
  out += std::to_string(v.size());
  out += '#';
  out.append(v.data(), v.size());
}

// Every ID3v2 frame in tag order, rendered: covers frames that properties() leaves out
// (pictures, popularimeters, private frames).
void addID3v2(std::string &out, TagLib::ID3v2::Tag *tag) {
  if (!tag) return;
  out += "[id3v2]";
  for (TagLib::ID3v2::Frame *f : tag->frameList()) {
    // The frame ID is copied as raw bytes, without conversion, so any four-byte ID renders as it
    // is.
    out += std::string(f->frameID().data(), f->frameID().size());
    out += ':';
    if (auto *pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(f))
      addBytes(out, pic->picture());
    else
      out += f->toString().to8Bit(true);
    out += '\n';
  }
}

void addApe(std::string &out, TagLib::APE::Tag *tag) {
  if (!tag) return;
  out += "[ape]";
  for (const auto &item : tag->itemListMap()) {
    out += item.first.to8Bit(true) + ':';
    // Binary items such as covers go in as bytes; text items use their string form.
    if (item.second.type() == TagLib::APE::Item::Binary)
      addBytes(out, item.second.binaryData());
    else
      out += item.second.toString().to8Bit(true);
    out += '\n';
  }
}

void addFlacPictures(std::string &out, const TagLib::List<TagLib::FLAC::Picture *> &pictures) {
  out += "[pictures]";
  for (TagLib::FLAC::Picture *p : pictures) {
    // The picture type is included, so moving the same bytes to a different role changes the
    // summary.
    out += std::to_string(int(p->type())) + ':';
    addBytes(out, p->data());
    out += '\n';
  }
}

// The number an MP4 item holds, by the kind TagLib gives items of that name. Items carry
// no kind in this TagLib, and a view of another kind reads bytes the item never set.
std::string mp4Number(const TagLib::String &name, const TagLib::MP4::Item &v) {
  static const std::set<std::string> pairs{"trkn", "disk"};
  static const std::set<std::string> flags{"cpil", "pgap", "pcst", "hdvd", "shwm"};
  static const std::set<std::string> ints{"tmpo", "\xa9mvi", "\xa9mvc"};
  static const std::set<std::string> bytes{"stik", "rtng", "akID"};
  static const std::set<std::string> uints{"tvsn", "tves", "cnID", "sfID", "atID", "geID", "cmID"};
  const std::string n = name.to8Bit(false);
  // For example, track 3 of 12 renders as "3/12". A name in none of these sets renders as an empty
  // string.
  if (pairs.count(n))
    return std::to_string(v.toIntPair().first) + '/' + std::to_string(v.toIntPair().second);
  if (flags.count(n)) return std::to_string(v.toBool());
  if (ints.count(n)) return std::to_string(v.toInt());
  if (bytes.count(n)) return std::to_string(int(v.toByte()));
  if (uints.count(n)) return std::to_string(v.toUInt());
  if (n == "plID") return std::to_string(v.toLongLong());
  return {};
}

void addMp4(std::string &out, TagLib::MP4::Tag *tag) {
  if (!tag) return;
  out += "[mp4]";
  for (const auto &item : tag->itemMap()) {
    out += item.first.to8Bit(true) + ':';
    const TagLib::MP4::Item &v = item.second;
    // A single item is rendered through every view (covers, byte lists and strings), each with its
    // own separator.
    for (const auto &c : v.toCoverArtList()) {
      out += std::to_string(int(c.format())) + '/';
      addBytes(out, c.data());
      out += ',';
    }
    for (const auto &b : v.toByteVectorList()) {
      addBytes(out, b);
      out += ',';
    }
    out += v.toStringList().toString("\x1f").to8Bit(true) + '|';
    // The number is rendered only when the item has no strings, covers or byte lists.
    if (v.toStringList().isEmpty() && v.toCoverArtList().isEmpty() &&
        v.toByteVectorList().isEmpty())
      out += mp4Number(item.first, v);
    out += '\n';
  }
}

template <class F>
QMKTagSummary finish(F &file, std::string extra, bool withTags) {
  QMKTagSummary s;
  s.valid = file.isValid();
  // An unparsed file keeps the default lengthMs and tags.
  if (!s.valid) return s;
  if (file.audioProperties()) s.lengthMs = file.audioProperties()->lengthInMilliseconds();
  // With withTags false, the summary holds only validity and length, and extra is ignored.
  if (withTags) s.tags = file.properties().toString().to8Bit(true) + std::move(extra);
  return s;
}

}  // namespace

QMKTagSummary QMKTagSummary::read(TagLib::IOStream *stream, int fileType, bool withTags) {
  using namespace TagLib;
  stream->seek(0);  // the RIFF classes parse from wherever the stream stands
  std::string extra;
  switch (fileType) {
    case QMKAudioFile::MPEG: {
      // Audio properties are read here, because finish reports the length.
      MPEG::File f(stream, ID3v2::FrameFactory::instance(), true);
      if (f.isValid() && withTags) {
        addID3v2(extra, f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr);
        addApe(extra, f.hasAPETag() ? f.APETag() : nullptr);
      }
      // When the parse fails or withTags is false, extra is empty and finish decides the result
      // from validity alone.
      return finish(f, extra, withTags);
    }
    case QMKAudioFile::MP4: {
      MP4::File f(stream, true);
      if (f.isValid() && withTags) addMp4(extra, f.tag());
      return finish(f, extra, withTags);
    }
    case QMKAudioFile::FLAC: {
      FLAC::File f(stream, ID3v2::FrameFactory::instance(), true);
      if (f.isValid() && withTags) {
        addID3v2(extra, f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr);
        addFlacPictures(extra, f.pictureList());
      }
      return finish(f, extra, withTags);
    }
    case QMKAudioFile::APE: {
      APE::File f(stream, true);
      if (f.isValid() && withTags) addApe(extra, f.hasAPETag() ? f.APETag() : nullptr);
      return finish(f, extra, withTags);
    }
    case QMKAudioFile::WAV: {
      RIFF::WAV::File f(stream, true);
      if (f.isValid() && withTags) addID3v2(extra, f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr);
      return finish(f, extra, withTags);
    }
    case QMKAudioFile::AIFF: {
      RIFF::AIFF::File f(stream, true);
      if (f.isValid() && withTags) addID3v2(extra, f.hasID3v2Tag() ? f.tag() : nullptr);
      return finish(f, extra, withTags);
    }
    case QMKAudioFile::Ogg: {
      int subType = 0;
      const std::unique_ptr<Ogg::File> f = QMKOggCodec::open(stream, &subType);
      // An Ogg stream that QMKOggCodec cannot open gives a default summary.
      if (!f) return {};
      Ogg::XiphComment *comment = QMKOggCodec::commentOf(f.get());
      // The comment's pictures are added without first checking that the parse is valid; finish
      // still reports an invalid file as invalid, with no tags.
      if (withTags && comment) addFlacPictures(extra, comment->pictureList());
      return finish(*f, extra, withTags);
    }
    default:
      // An unknown fileType gives a default summary.
      return {};
  }
}
