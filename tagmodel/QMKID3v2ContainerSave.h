#pragma once

#include <taglib/id3v2tag.h>
#include <taglib/tbytevectorlist.h>
#include <taglib/tiostream.h>

#include <QString>

#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKSaveError.h"

// The save of a container whose tags are one ID3v2 tag inside it (WAV, AIFF).
namespace QMKID3v2ContainerSave {

// The checks before the write: anything but the container's own kind has no ID3v2 tag of
// ours to give, and the pictures must be fetched before their file changes. Either failure
// sets the save-failed status.
inline bool prepare(QMKAudioFile &file, const QString &targetPath,
                    bool (*isSupported)(TagLib::IOStream *), QMKError *error) {
  if (!QMKFormatSupport::fileIsSupported(targetPath, isSupported)) {
    QMKFormatSupport::reportSaveFailure(file, error, QMKSaveError::NoID3v2TagDomain,
                                        QMKSaveError::NoID3v2TagCode,
                                        QMKSaveError::NoID3v2TagDomain);
    return false;
  }
  return QMKFormatSupport::prefetchPictures(file, error);
}

// A writer that opens Container on the stream and writes file's fields into the tag
// tagOf(container) gives; save(container) then writes it. The picture data of the saved
// tag goes to apic, for rebinding the pictures to it.
template <class Container, class TagOf, class Save>
auto writer(QMKAudioFile &file, bool cleared, TagLib::ByteVectorList *apic, TagOf tagOf,
            Save save) {
  return [&file, cleared, apic, tagOf, save](TagLib::IOStream *stream, QMKError *error) {
    Container container(stream, false);
    TagLib::ID3v2::Tag *tag = container.isValid() ? tagOf(container) : nullptr;
    if (!tag) {
      QMKError::fill(error, QMKSaveError::NoID3v2TagDomain, QMKSaveError::NoID3v2TagCode,
                     QMKSaveError::NoID3v2TagDomain);
      return false;
    }
    if (cleared) QMKFormatSupport::removeAllFrames(tag);
    file.saveID3V2Info(tag);
    const bool written = save(container);
    *apic = QMKFormatSupport::apicData(tag);
    return written;
  };
}

}  // namespace QMKID3v2ContainerSave
