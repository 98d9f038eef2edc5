#pragma once

#include <taglib/id3v2tag.h>
#include <taglib/tbytevectorlist.h>
#include <taglib/tiostream.h>

#include <QString>

#include <QFileInfo>

#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKEditStream.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKSaveError.h"
#include "tagmodel/QMKTagPictureSource.h"

// The save of a container whose tags are one ID3v2 tag inside it (WAV, AIFF).
namespace QMKID3v2ContainerSave {

// The check before the write: anything but the container's own kind has no ID3v2 tag of
// ours to give (the save-failed status is set).
inline bool prepare(QMKAudioFile &file, const QString &targetPath,
                    bool (*isSupported)(TagLib::IOStream *), QMKError *error) {
  if (QMKFormatSupport::fileIsSupported(targetPath, isSupported)) return true;
  QMKFormatSupport::reportSaveFailure(file, error, QMKSaveError::NoID3v2TagDomain,
                                      QMKSaveError::NoID3v2TagCode, QMKSaveError::NoID3v2TagDomain);
  return false;
}

// A writer that opens Container on the stream of the file at targetPath and writes file's
// fields into the tag tagOf(container) gives; save(container) then writes it. The picture
// data of the saved tag goes to apic, for rebinding the pictures to it.
template <class Container, class TagOf, class Save>
auto writer(QMKAudioFile &file, const QString &targetPath, bool cleared,
            TagLib::ByteVectorList *apic, TagOf tagOf, Save save) {
  return [&file, targetPath, cleared, apic, tagOf, save](TagLib::IOStream *stream,
                                                         QMKError *error) {
    Container container(stream, false);
    TagLib::ID3v2::Tag *tag = container.isValid() ? tagOf(container) : nullptr;
    if (!tag) {
      QMKError::fill(error, QMKSaveError::NoID3v2TagDomain, QMKSaveError::NoID3v2TagCode,
                     QMKSaveError::NoID3v2TagDomain);
      return false;
    }
    {
      // Pictures read from this file take their bytes from this parse, before it changes.
      const TagLib::ByteVectorList frames = QMKFormatSupport::apicData(tag);
      const QMKTagPictureSource::Parsed parsed(targetPath, QMKTagPictureSource::ID3Frames, frames);
      if (!QMKFormatSupport::prefetchPictures(file, error)) return false;
    }
    if (cleared) QMKFormatSupport::removeAllFrames(tag);
    file.saveID3V2Info(tag);
    const bool written = save(container);
    *apic = QMKFormatSupport::apicData(tag);
    // The container writes a tag that has anything in it; one that reports success
    // without touching the file (its chunks could not all be followed) has failed.
    const auto *edits = dynamic_cast<const QMKEditStream *>(stream);
    if (written && edits && edits->unchanged() && !tag->isEmpty()) {
      QMKError::fill(error, QMKSaveError::Domain, QMKSaveError::WriteFailedCode,
                     QStringLiteral("The tags of \u201C%1\u201D could not be written into it; "
                                    "it was left unchanged.")
                         .arg(QFileInfo(targetPath).fileName()));
      return false;
    }
    return written;
  };
}

}  // namespace QMKID3v2ContainerSave
