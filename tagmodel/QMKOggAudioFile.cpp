#include "tagmodel/QMKOggAudioFile.h"

#include <taglib/oggflacfile.h>
#include <taglib/speexfile.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <QFileInfo>

#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKLog.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKSaveError.h"
#include "tagmodel/QMKTagMap.h"

using namespace QMKFormatSupport;

namespace {

template <class CodecFile>
std::unique_ptr<TagLib::Ogg::File> tryCodec(TagLib::IOStream *stream) {
  stream->seek(0);
  auto file = std::make_unique<CodecFile>(stream, true, TagLib::AudioProperties::Average);
  if (!file->isValid() || !file->audioProperties()) return nullptr;
  return file;
}

TagLib::Ogg::XiphComment *commentOf(TagLib::Ogg::File *file) {
  return file ? dynamic_cast<TagLib::Ogg::XiphComment *>(file->tag()) : nullptr;
}

// Ogg FLAC: the library rewrites the comment block without its last-block flag, so a
// comment that ends the metadata leaves a stream no decoder accepts. Rewrite the block
// with its flag kept and let the container save the pages.
bool saveOggFlac(TagLib::Ogg::FLAC::File *file) {
  TagLib::Ogg::XiphComment *comment = file->tag();
  if (!comment) return false;
  constexpr unsigned kMaxHeaderPackets = 128;
  for (unsigned i = 1; i < kMaxHeaderPackets; ++i) {
    const TagLib::ByteVector block = file->packet(i);
    if (block.isEmpty()) return false;
    const unsigned char kind = static_cast<unsigned char>(block[0]) & 0x7f;
    const bool last = (static_cast<unsigned char>(block[0]) & 0x80) != 0;
    if (kind == 4) {
      const TagLib::ByteVector data = comment->render(false);
      if (data.size() >= (1u << 24)) return false;
      TagLib::ByteVector rewritten = TagLib::ByteVector::fromUInt(data.size());
      rewritten[0] = static_cast<char>(4 | (last ? 0x80 : 0));
      rewritten.append(data);
      file->setPacket(i, rewritten);
      return file->TagLib::Ogg::File::save();
    }
    if (last || kind == 0x7f) return false;  // no comment block to rewrite
  }
  return false;
}

bool startsWithOggPage(const QString &path) {
  const auto stream = QMKFileOpening::openStream(path);
  return stream && stream->readBlock(4) == "OggS";
}

}  // namespace

std::shared_ptr<QMKAudioFile> QMKOggAudioFile::copy() const {
  return copyInto(std::make_shared<QMKOggAudioFile>(CopyTag{}));
}

std::unique_ptr<TagLib::Ogg::File> QMKOggAudioFile::getOggFileInstance(TagLib::IOStream *stream) {
  eumFileSubType_ = SubTypeNone;
  if (!stream || !stream->isOpen()) return nullptr;
  if (auto file = tryCodec<TagLib::Ogg::FLAC::File>(stream)) {
    eumFileSubType_ = SubTypeFLAC;
    return file;
  }
  if (auto file = tryCodec<TagLib::Ogg::Vorbis::File>(stream)) {
    eumFileSubType_ = SubTypeVorbis;
    return file;
  }
  if (auto file = tryCodec<TagLib::Ogg::Speex::File>(stream)) {
    eumFileSubType_ = SubTypeSpeex;
    return file;
  }
  return nullptr;
}

void QMKOggAudioFile::dumpMediaAttribInfo(QMKError *error) {
  const auto stream = QMKFileOpening::openForReading(filePath_, Ogg, error);
  if (!stream) return;
  std::unique_ptr<TagLib::Ogg::File> file = getOggFileInstance(stream.get());
  if (!file) {
    qCDebug(lcTagModel) << "dump ogg file attribute failed..." << filePath_;
    // An Ogg stream of a codec without tags here is still an Ogg file.
    stream->seek(0);
    if (stream->readBlock(4) != "OggS")
      QMKReadError::fillNotThisKind(error, filePath_, QStringLiteral("an Ogg file"));
    return;
  }
  tagType_ |= QMKTagMap::Xiph;
  dumpAudioPropeties(file.get());
  dumpXiphComments(commentOf(file.get()));
}

bool QMKOggAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;
  // Telling the codec means parsing the whole comment, which the writer does anyway; only a
  // file that is no Ogg stream at all is turned away before.
  if (!startsWithOggPage(targetPath)) return noCodec(targetPath, error);
  const bool cleared = tagsCleared_;
  const auto writer = [&](TagLib::IOStream *stream, QMKError *writerError) {
    std::unique_ptr<TagLib::Ogg::File> file = getOggFileInstance(stream);
    TagLib::Ogg::XiphComment *comment = commentOf(file.get());
    if (!comment) return noCodec(targetPath, writerError);
    // Pictures are not the editor's in Ogg files: clearing leaves them.
    if (cleared) comment->removeAllFields();
    saveXiphComments(comment);
    return eumFileSubType_ == SubTypeFLAC
               ? saveOggFlac(static_cast<TagLib::Ogg::FLAC::File *>(file.get()))
               : file->save();
  };
  return saveThroughSafeSave(targetPath, Ogg, writer, error);
}

bool QMKOggAudioFile::noCodec(const QString &targetPath, QMKError *error) {
  qCDebug(lcTagModel) << "save ogg file attribute failed..." << targetPath;
  reportSaveFailure(*this, error, QStringLiteral("save ogg file attribute failed..."),
                    QMKSaveError::OpenFailedCode,
                    QStringLiteral("\u201C%1\u201D holds no Ogg stream whose tags can be written.")
                        .arg(QFileInfo(targetPath).fileName()));
  return false;
}
