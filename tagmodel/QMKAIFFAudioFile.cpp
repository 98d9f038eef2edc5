/*
 * Reads an AIFF file's audio properties and ID3v2 tag through TagLib, and saves by writing an
 * ID3v2.4 tag through the shared safe-save path. On a save to the object's own file, the pictures
 * are then rebound to the file just written.
 */
#include "tagmodel/QMKAIFFAudioFile.h"

#include <taglib/aifffile.h>
#include <taglib/id3v2tag.h>

#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKID3v2ContainerSave.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace QMKFormatSupport;

std::shared_ptr<QMKAudioFile> QMKAIFFAudioFile::copy() const {
  return copyInto(std::make_shared<QMKAIFFAudioFile>(CopyTag{}));
}

void QMKAIFFAudioFile::dumpMediaAttribInfo(QMKError *error) {
  const auto stream = QMKFileOpening::openForReading(filePath_, AIFF, error);
  if (!stream) return;
  TagLib::RIFF::AIFF::File file(stream.get(), true, TagLib::AudioProperties::Average);
  dumpAudioPropeties(&file);
  // Audio properties are taken before this check, so a file that is not AIFF may still leave them
  // set.
  if (!file.isValid())
    return QMKReadError::fillNotThisKind(error, filePath_, QStringLiteral("an AIFF file"));
  // Pictures stay in the file; they are fetched from it when shown or written.
  QMKTagPictureSource::Scope pictures(filePath_, QMKTagPictureSource::AIFF);
  if (file.isValid() && file.hasID3v2Tag()) {
    // Marks ID3v2 in the tag-type bits before reading, so the tag kind is known even if the tag is
    // empty.
    tagType_ |= QMKTagMap::ID3v2;
    dumpID3V2Info(file.tag());
  }
}

bool QMKAIFFAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  // The base returns false when nothing needs writing or when the target is a pipe, a device or
  // unreadable.
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;
  using File = TagLib::RIFF::AIFF::File;
  if (!QMKID3v2ContainerSave::prepare(*this, targetPath, &File::isSupported, error)) return false;

  // Passed to the writer by address and read again by the rebind step after the write.
  TagLib::ByteVectorList apic;
  const auto writer = QMKID3v2ContainerSave::writer<File>(
      *this, targetPath, tagsCleared_, &apic, [](File &file) { return file.tag(); },
      // ID3v2.4 whatever the version setting says.
      [](File &file) { return file.save(TagLib::ID3v2::v4); });
  // The rebind runs only when the write succeeded and targetPath is this object's own file.
  return saveThroughSafeSave(targetPath, AIFF, writer, error, [&] {
    rebindWrittenID3Pictures(dicReadInfo().artworkList(QMKField::AlbumImg), apic, filePath_,
                             QMKTagPictureSource::AIFF);
  });
}
