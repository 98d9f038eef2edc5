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
#include <taglib/oggflacfile.h>
#include <taglib/speexfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <QCryptographicHash>
#include <memory>

#include "tagmodel/QMKAudioFile.h"

namespace {

std::string digest(const TagLib::ByteVector &v) {
  return QCryptographicHash::hash(QByteArrayView(v.data(), v.size()), QCryptographicHash::Md5)
      .toHex()
      .toStdString();
}

// Every ID3v2 frame in tag order, rendered: covers frames that properties() leaves out
// (pictures, popularimeters, private frames).
void addID3v2(std::string &out, TagLib::ID3v2::Tag *tag) {
  if (!tag) return;
  out += "[id3v2]";
  for (TagLib::ID3v2::Frame *f : tag->frameList()) {
    out += std::string(f->frameID().data(), f->frameID().size());
    out += ':';
    if (auto *pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(f))
      out += digest(pic->picture());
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
    out += item.second.type() == TagLib::APE::Item::Binary ? digest(item.second.binaryData())
                                                           : item.second.toString().to8Bit(true);
    out += '\n';
  }
}

void addFlacPictures(std::string &out, const TagLib::List<TagLib::FLAC::Picture *> &pictures) {
  out += "[pictures]";
  for (TagLib::FLAC::Picture *p : pictures)
    out += std::to_string(int(p->type())) + ':' + digest(p->data()) + '\n';
}

void addMp4(std::string &out, TagLib::MP4::Tag *tag) {
  if (!tag) return;
  out += "[mp4]";
  for (const auto &item : tag->itemMap()) {
    out += item.first.to8Bit(true) + ':';
    // Items carry no kind in this TagLib: every view of the value is compared.
    const TagLib::MP4::Item &v = item.second;
    for (const auto &c : v.toCoverArtList())
      out += std::to_string(int(c.format())) + '/' + digest(c.data()) + ',';
    for (const auto &b : v.toByteVectorList()) out += digest(b) + ',';
    out += v.toStringList().toString("\x1f").to8Bit(true) + '|' + std::to_string(v.toInt()) + '|' +
           std::to_string(v.toIntPair().first) + '/' + std::to_string(v.toIntPair().second) + '|' +
           std::to_string(v.toBool()) + '|' + std::to_string(v.toLongLong());
    out += '\n';
  }
}

template <class F>
QMKTagSummary finish(F &file, std::string extra) {
  QMKTagSummary s;
  s.valid = file.isValid();
  if (!s.valid) return s;
  if (file.audioProperties()) s.lengthMs = file.audioProperties()->lengthInMilliseconds();
  s.tags = file.properties().toString().to8Bit(true) + std::move(extra);
  return s;
}

}  // namespace

QMKTagSummary QMKTagSummary::read(TagLib::IOStream *stream, int fileType) {
  using namespace TagLib;
  stream->seek(0);  // the RIFF classes parse from wherever the stream stands
  std::string extra;
  switch (fileType) {
    case QMKAudioFile::MPEG: {
      MPEG::File f(stream, ID3v2::FrameFactory::instance(), true);
      if (f.isValid()) {
        addID3v2(extra, f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr);
        addApe(extra, f.hasAPETag() ? f.APETag() : nullptr);
      }
      return finish(f, extra);
    }
    case QMKAudioFile::MP4: {
      MP4::File f(stream, true);
      if (f.isValid()) addMp4(extra, f.tag());
      return finish(f, extra);
    }
    case QMKAudioFile::FLAC: {
      FLAC::File f(stream, ID3v2::FrameFactory::instance(), true);
      if (f.isValid()) {
        addID3v2(extra, f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr);
        addFlacPictures(extra, f.pictureList());
      }
      return finish(f, extra);
    }
    case QMKAudioFile::APE: {
      APE::File f(stream, true);
      if (f.isValid()) addApe(extra, f.hasAPETag() ? f.APETag() : nullptr);
      return finish(f, extra);
    }
    case QMKAudioFile::WAV: {
      RIFF::WAV::File f(stream, true);
      if (f.isValid()) addID3v2(extra, f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr);
      return finish(f, extra);
    }
    case QMKAudioFile::AIFF: {
      RIFF::AIFF::File f(stream, true);
      if (f.isValid()) addID3v2(extra, f.hasID3v2Tag() ? f.tag() : nullptr);
      return finish(f, extra);
    }
    case QMKAudioFile::Ogg: {
      // Same detection order as the Ogg reader.
      {
        Ogg::FLAC::File f(stream, true);
        if (f.isValid()) {
          if (f.tag()) addFlacPictures(extra, f.tag()->pictureList());
          return finish(f, extra);
        }
      }
      {
        Ogg::Vorbis::File f(stream, true);
        if (f.isValid()) {
          if (f.tag()) addFlacPictures(extra, f.tag()->pictureList());
          return finish(f, extra);
        }
      }
      Ogg::Speex::File f(stream, true);
      if (f.isValid() && f.tag()) addFlacPictures(extra, f.tag()->pictureList());
      return finish(f, extra);
    }
    default:
      return {};
  }
}
