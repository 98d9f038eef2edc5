#include "tagmodel/QMKOggAudioFile.h"

#include <taglib/oggflacfile.h>
#include <taglib/speexfile.h>
#include <taglib/tfilestream.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include "tagmodel/QMKFormatSupport.h"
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

void QMKOggAudioFile::dumpMediaAttribInfo(QMKError *) {
  TagLib::FileStream stream(nativePath(filePath_).constData(), true);
  std::unique_ptr<TagLib::Ogg::File> file = getOggFileInstance(&stream);
  if (!file) {
    logLine("dump ogg file attribute failed...");
    return;
  }
  tagType_ |= QMKTagMap::Xiph;
  dumpAudioPropeties(file.get());
  dumpXiphComments(commentOf(file.get()));
}

bool QMKOggAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;
  TagLib::FileStream stream(nativePath(targetPath).constData(), false);
  std::unique_ptr<TagLib::Ogg::File> file = getOggFileInstance(&stream);
  if (!file) {
    logLine("save ogg file attribute failed...");
    reportSaveFailure(
        *this, error, QStringLiteral("save ogg file attribute failed..."), kSaveFailedCode,
        QStringLiteral("%1 holds no Ogg stream whose tags can be written.").arg(targetPath));
    return false;
  }
  saveXiphComments(commentOf(file.get()));
  if (!file->save()) {
    reportSaveFailure(*this, error, QStringLiteral("save ogg file failed!"), kSaveFailedCode,
                      QStringLiteral("The tags could not be written to %1.").arg(targetPath));
    return false;
  }
  return true;
}
