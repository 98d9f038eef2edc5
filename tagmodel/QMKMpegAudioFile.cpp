#include "tagmodel/QMKMpegAudioFile.h"

#include <fcntl.h>
#include <taglib/apetag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/tfilestream.h>
#include <unistd.h>
#include <QFileInfo>
#include <vector>

#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKMp3TagSettings.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKSaveError.h"
#include "tagmodel/QMKTagLibString.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace QMKFormatSupport;

namespace {

constexpr qint64 ID3v1Bit = 1, ID3v2Bit = 2, APEBit = 4;

}  // namespace

void QMKMpegAudioFile::dumpMediaAttribInfo(QMKError *error) {
  const auto stream = QMKFileOpening::openForReading(filePath_, MPEG, error);
  if (!stream) return;
  TagLib::MPEG::File file(stream.get(), TagLib::ID3v2::FrameFactory::instance(), true);
  dumpAudioPropeties(&file);
  // Without a tag or an audio frame nothing in the file is MPEG audio.
  const TagLib::MPEG::Properties *audio = file.audioProperties();
  if (!file.isValid() || (!file.hasID3v1Tag() && !file.hasID3v2Tag() && !file.hasAPETag() &&
                          (!audio || audio->sampleRate() <= 0)))
    return QMKReadError::fillNotThisKind(error, filePath_, QStringLiteral("an MPEG audio file"));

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
    if (status() == SaveFailed) return false;  // refused: not a file tags can be written to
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
  int refused = 0;
  const QString why = QMKFileOpening::refusal(targetPath, &refused);
  if (refused == QMKReadError::MissingCode)
    return fail(QMKSaveError::Domain, QMKSaveError::OpenFailedCode,
                QStringLiteral("The file \"%1\" no longer exists.").arg(shownName));
  if (refused) return fail(QMKSaveError::Domain, QMKSaveError::OpenFailedCode, why);
  // Checked here as well: a save that moves the audio replaces the file through its
  // folder, which a read-only file would not stop.
  if (::faccessat(AT_FDCWD, QMKTagLib::fileName(targetPath).constData(), W_OK, AT_EACCESS) != 0)
    return fail(QMKSaveError::Domain, QMKSaveError::WriteFailedCode,
                QStringLiteral("The file \"%1\" is read-only.").arg(shownName));

  const bool cleared = tagsCleared_;
  qint64 tagTypeAfter = 0;
  TagLib::ByteVectorList apicAfter;
  const auto writer = [&](TagLib::IOStream *stream, QMKError *writerError) {
    TagLib::MPEG::File file(stream, TagLib::ID3v2::FrameFactory::instance(), true);
    // Without audio frames this is no MP3: an ID3v2 tag written into it would damage it.
    const TagLib::MPEG::Properties *audio = file.isValid() ? file.audioProperties() : nullptr;
    if (!audio || audio->sampleRate() <= 0) {
      QMKError::fill(writerError, QMKSaveError::Domain, QMKSaveError::OpenFailedCode,
                     QStringLiteral("No MPEG audio was found in \"%1\"; its tags were not "
                                    "written.")
                         .arg(shownName));
      return false;
    }
    {
      // Every picture's bytes are taken now, before the tag they may come from changes,
      // from this parse where they are in it; the tag writer finds them cached. One that
      // cannot be had any more stops the save, as writing it empty would lose it.
      const TagLib::ByteVectorList frames =
          apicData(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
      const QMKTagPictureSource::Parsed parsed(targetPath, QMKTagPictureSource::ID3Frames, frames);
      if (const QMKArtworkList *images = dicReadInfo_->artworkList(QMKField::AlbumImg)) {
        for (const Artwork &image : *images) {
          if (image.hasOriginalData() && image.data().isEmpty()) {
            QMKError::fill(writerError, QMKSaveError::Domain, QMKSaveError::ArtworkUnreadableCode,
                           QStringLiteral("A picture of \"%1\" could not be read back; the file "
                                          "was left unchanged.")
                               .arg(shownName));
            return false;
          }
        }
      }
    }
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    if (!tag) {
      QMKError::fill(writerError, QMKSaveError::NoID3v2TagDomain, QMKSaveError::NoID3v2TagCode,
                     QMKSaveError::NoID3v2TagDomain);
      return false;
    }
    // An emptied dictionary by itself writes nothing over the old frames.
    if (cleared) removeAllFrames(tag);
    saveID3V2Info(tag);

    int tags = TagLib::MPEG::File::ID3v2;
    if (!stripAPE && !cleared && file.hasAPETag()) {
      tags |= TagLib::MPEG::File::APE;
      forgetEmptiedAPEItems(file.APETag());
    }
    // ID3v1 is never kept: a saved MP3 carries its values in ID3v2 only.
    const bool saved = file.save(tags, TagLib::File::StripOthers,
                                 version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                                 TagLib::File::DoNotDuplicate);
    tagTypeAfter = (file.hasID3v1Tag() ? ID3v1Bit : 0) | (file.hasID3v2Tag() ? ID3v2Bit : 0) |
                   (file.hasAPETag() ? APEBit : 0);
    apicAfter = apicData(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
    return saved;
  };
  return saveThroughSafeSave(targetPath, MPEG, writer, error, [&] {
    tagType_ = tagTypeAfter;
    // The pictures now live where they were just written.
    rebindWrittenID3Pictures(dicReadInfo_->artworkList(QMKField::AlbumImg), apicAfter, filePath_,
                             QMKTagPictureSource::MPEG);
  });
}

// A kept APE tag would bring back, on the next read, values the user emptied.
void QMKMpegAudioFile::forgetEmptiedAPEItems(TagLib::APE::Tag *ape) const {
  if (!ape) return;
  const QMKTagMapDic &map = *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::APE);
  for (auto it = dicReadInfo_->constBegin(); it != dicReadInfo_->constEnd(); ++it) {
    const QString itemKey = map.value(it.key());
    if (itemKey.isEmpty()) continue;
    const auto *text = std::get_if<QString>(&it.value());
    const auto *images = std::get_if<QMKArtworkList>(&it.value());
    if ((text && text->isEmpty()) || (images && images->isEmpty()))
      ape->removeItem(QMKTagLib::toTString(itemKey));
  }
  for (auto it = dicCustomTags_.constBegin(); it != dicCustomTags_.constEnd(); ++it)
    if (it.value().isEmpty()) ape->removeItem(QMKTagLib::toTString(it.key()));
}

std::shared_ptr<QMKAudioFile> QMKMpegAudioFile::copy() const {
  return copyInto(std::make_shared<QMKMpegAudioFile>(CopyTag{}));
}
