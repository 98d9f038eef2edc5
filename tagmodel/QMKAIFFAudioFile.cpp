#include "tagmodel/QMKAIFFAudioFile.h"

#include <taglib/aifffile.h>
#include <taglib/id3v2tag.h>

#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKTagMap.h"

using namespace QMKFormatSupport;

std::shared_ptr<QMKAudioFile> QMKAIFFAudioFile::copy() const {
  return copyInto(std::make_shared<QMKAIFFAudioFile>(CopyTag{}));
}

void QMKAIFFAudioFile::dumpMediaAttribInfo(QMKError *) {
  TagLib::RIFF::AIFF::File file(nativePath(filePath_).constData(), true,
                                TagLib::AudioProperties::Average);
  dumpAudioPropeties(&file);
  if (file.isValid() && file.hasID3v2Tag()) {
    tagType_ |= QMKTagMap::ID3v2;
    dumpID3V2Info(file.tag());
  }
}

bool QMKAIFFAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;
  // Anything but an AIFF file has no ID3v2 tag of ours to give.
  const bool aiff = fileIsSupported(targetPath, &TagLib::RIFF::AIFF::File::isSupported);
  TagLib::RIFF::AIFF::File file(nativePath(targetPath).constData(), false);
  TagLib::ID3v2::Tag *tag = aiff && file.isValid() ? file.tag() : nullptr;
  if (!tag) {
    reportSaveFailure(*this, error, QStringLiteral("can not create id3v2 tag!"), -1000,
                      QStringLiteral("%1 could not be given an ID3v2 tag.").arg(targetPath));
    return false;
  }
  saveID3V2Info(tag);
  // ID3v2.4 whatever the version setting says.
  if (!file.save(TagLib::ID3v2::v4)) {
    reportSaveFailure(*this, error, QStringLiteral("save aiff file failed!"), kSaveFailedCode,
                      QStringLiteral("The tags could not be written to %1.").arg(targetPath));
    return false;
  }
  return true;
}
