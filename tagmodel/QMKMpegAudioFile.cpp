#include "tagmodel/QMKMpegAudioFile.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/tfilestream.h>
#include <QFileInfo>
#include <vector>

#include "tagmodel/QMKMp3TagSettings.h"
#include "tagmodel/QMKSaveError.h"
#include "tagmodel/QMKTagLibString.h"
#include "tagmodel/QMKTagPictureSource.h"

namespace {

constexpr qint64 ID3v1Bit = 1, ID3v2Bit = 2, APEBit = 4;

bool sameFile(const QString &a, const QString &b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

void QMKMpegAudioFile::dumpMediaAttribInfo(QMKError *) {
  const QByteArray name = QMKTagLib::fileName(filePath_);
  TagLib::FileStream stream(name.constData(), true);
  if (!stream.isOpen()) return;
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true);
  dumpAudioPropeties(&file);
  if (!file.isValid()) return;

  // Pictures stay in the file; they are fetched from it when shown or written.
  QMKTagPictureSource::Scope pictures(filePath_, QMKTagPictureSource::MPEG);
  // Later tags overwrite earlier ones key by key: ID3v2 over APE over ID3v1.
  if (file.hasID3v1Tag()) {
    dumpID3V1Info(file.ID3v1Tag());
    tagType_ |= ID3v1Bit;
  }
  if (file.hasAPETag()) {
    dumpAPETagInfo(file.APETag());
    tagType_ |= APEBit;
  }
  if (file.hasID3v2Tag()) {
    dumpID3V2Info(file.ID3v2Tag());
    tagType_ |= ID3v2Bit;
  }
}

bool QMKMpegAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  const QMKMp3TagSettings &settings = QMKMp3TagSettings::sharedSettings();
  const bool stripAPE = settings.stripAPETag();
  const bool stripV1 = settings.stripID3V1Tag();
  const qint64 version = settings.ID3VersionNum();

  if (!QMKAudioFile::saveNew(targetPath, error)) {
    // Unedited files are still rewritten to drop the tag kinds the settings strip.
    const bool strip = (stripAPE && (tagType_ & APEBit)) || (stripV1 && (tagType_ & ID3v1Bit));
    if (!strip) return false;
  }

  auto fail = [&](const QString &domain, int code, const QString &message) {
    QMKError::fill(error, domain, code, message);
    setStatus(SaveFailed);
    return false;
  };
  const QString shownName = QFileInfo(targetPath).fileName();
  if (!QFileInfo(targetPath).isFile())
    return fail(QMKSaveError::Domain, QMKSaveError::OpenFailedCode,
                QStringLiteral("The file \"%1\" no longer exists.").arg(shownName));

  const bool inPlace = sameFile(targetPath, filePath_);
  const QByteArray name = QMKTagLib::fileName(targetPath);
  TagLib::MPEG::File file(name.constData(), TagLib::ID3v2::FrameFactory::instance(), true);
  if (!file.isValid())
    return fail(
        QMKSaveError::Domain, QMKSaveError::OpenFailedCode,
        QStringLiteral("The file \"%1\" could not be opened as an MPEG file.").arg(shownName));
  // Without audio frames this is no MP3 (or its tag claims the audio): writing an ID3v2
  // tag would damage it.
  const TagLib::MPEG::Properties *audio = file.audioProperties();
  if (!audio || audio->sampleRate() <= 0)
    return fail(QMKSaveError::Domain, QMKSaveError::OpenFailedCode,
                QStringLiteral("No MPEG audio was found in \"%1\"; its tags were not written.")
                    .arg(shownName));
  if (file.readOnly())
    return fail(QMKSaveError::Domain, QMKSaveError::WriteFailedCode,
                QStringLiteral("The file \"%1\" is read-only.").arg(shownName));

  TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
  if (!tag)
    return fail(QMKSaveError::NoID3v2TagDomain, QMKSaveError::NoID3v2TagCode,
                QMKSaveError::NoID3v2TagDomain);

  // Every picture's bytes are fetched now, before TagLib rewrites the file they may come
  // from; the writer below finds them cached. One that cannot be had any more stops the
  // save, as writing it empty would lose it.
  if (const QMKArtworkList *images = dicReadInfo_->artworkList(QMKField::AlbumImg)) {
    for (const Artwork &image : *images) {
      if (image.hasOriginalData() && image.data().isEmpty())
        return fail(QMKSaveError::Domain, QMKSaveError::ArtworkUnreadableCode,
                    QStringLiteral("A picture of \"%1\" could not be read back; the file was "
                                   "left unchanged.")
                        .arg(shownName));
      image.encoded(QStringLiteral("jpg"));
    }
  }
  if (tagsCleared_) {
    // Cleared tags leave an empty dictionary, which by itself writes nothing over old frames.
    // Plain pointers: a copy of TagLib's own list would delete the frames again.
    const std::vector<TagLib::ID3v2::Frame *> frames(tag->frameList().begin(),
                                                     tag->frameList().end());
    for (TagLib::ID3v2::Frame *frame : frames) tag->removeFrame(frame, true);
  }
  saveID3V2Info(tag);

  int tags = TagLib::MPEG::File::ID3v2;
  if (!stripAPE && !tagsCleared_ && file.hasAPETag()) tags |= TagLib::MPEG::File::APE;
  // ID3v1 is never kept: a saved MP3 carries its values in ID3v2 only.
  const bool saved =
      file.save(tags, TagLib::File::StripOthers,
                version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate);
  if (!saved)
    return fail(QMKSaveError::Domain, QMKSaveError::WriteFailedCode,
                QStringLiteral("The tags of \"%1\" could not be written.").arg(shownName));

  tagsCleared_ = false;
  if (inPlace) {
    tagType_ = (file.hasID3v1Tag() ? ID3v1Bit : 0) | (file.hasID3v2Tag() ? ID3v2Bit : 0) |
               (file.hasAPETag() ? APEBit : 0);
    // The pictures now live where they were just written.
    if (QMKArtworkList *images = dicReadInfo_->artworkList(QMKField::AlbumImg)) {
      const TagLib::ID3v2::FrameList &frames = tag->frameList("APIC");
      const int first = int(frames.size()) - int(images->size());
      if (first >= 0) {
        QMKArtworkList written;
        for (int i = 0; i < images->size(); ++i) {
          auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frames[first + i]);
          if (!picture || picture->picture().isEmpty()) continue;
          written.append(QMKTagPictureSource::writtenID3Picture(
              filePath_, QMKTagPictureSource::MPEG, picture->picture(), images->at(i).size(),
              first + i));
        }
        *images = written;
      }
    }
  }
  return true;
}

std::shared_ptr<QMKAudioFile> QMKMpegAudioFile::copy() const {
  return copyInto(std::make_shared<QMKMpegAudioFile>(CopyTag{}));
}
