#include "tagmodel/QMKAIFFAudioFile.h"

#include <taglib/aifffile.h>
#include <taglib/id3v2tag.h>

#include <taglib/tbytevectorlist.h>

#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKSafeSave.h"
#include "tagmodel/QMKSaveError.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace QMKFormatSupport;

std::shared_ptr<QMKAudioFile> QMKAIFFAudioFile::copy() const {
  return copyInto(std::make_shared<QMKAIFFAudioFile>(CopyTag{}));
}

void QMKAIFFAudioFile::dumpMediaAttribInfo(QMKError *) {
  TagLib::RIFF::AIFF::File file(nativePath(filePath_).constData(), true,
                                TagLib::AudioProperties::Average);
  dumpAudioPropeties(&file);
  // Pictures stay in the file; they are fetched from it when shown or written.
  QMKTagPictureSource::Scope pictures(filePath_, QMKTagPictureSource::AIFF);
  if (file.isValid() && file.hasID3v2Tag()) {
    tagType_ |= QMKTagMap::ID3v2;
    dumpID3V2Info(file.tag());
  }
}

bool QMKAIFFAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;
  // Anything but an AIFF file has no ID3v2 tag of ours to give.
  if (!fileIsSupported(targetPath, &TagLib::RIFF::AIFF::File::isSupported)) {
    reportSaveFailure(*this, error, QMKSaveError::NoID3v2TagDomain, QMKSaveError::NoID3v2TagCode,
                      QMKSaveError::NoID3v2TagDomain);
    return false;
  }
  if (!prefetchPictures(*this, error)) return false;

  const bool cleared = tagsCleared_;
  TagLib::ByteVectorList apic;
  const auto writer = [&](TagLib::IOStream *stream, QMKError *writerError) {
    TagLib::RIFF::AIFF::File file(stream, false);
    TagLib::ID3v2::Tag *tag = file.isValid() ? file.tag() : nullptr;
    if (!tag) {
      QMKError::fill(writerError, QMKSaveError::NoID3v2TagDomain, QMKSaveError::NoID3v2TagCode,
                     QMKSaveError::NoID3v2TagDomain);
      return false;
    }
    if (cleared) removeAllFrames(tag);
    saveID3V2Info(tag);
    // ID3v2.4 whatever the version setting says.
    const bool written = file.save(TagLib::ID3v2::v4);
    apic = apicData(tag);
    return written;
  };
  const bool saved = QMKSafeSave::save(targetPath, AIFF, rewound(writer), error);
  if (!saved) {
    setStatus(SaveFailed);
    return false;
  }
  tagsCleared_ = false;
  if (isSameFile(targetPath, filePath_))
    rebindWrittenID3Pictures(dicReadInfo().artworkList(QMKField::AlbumImg), apic, filePath_,
                             QMKTagPictureSource::AIFF);
  return true;
}
