#include "tagmodel/QMKFlacAudioFile.h"

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorlist.h>
#include <taglib/xiphcomment.h>

#include <QFile>
#include <QFileInfo>

#include "platform/FileNames.h"
#include "tagmodel/QMKCustomTagNames.h"
#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKSaveError.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"
#include "tagmodel/QMKXiphPictures.h"

using namespace QMKFormatSupport;

namespace {

// An APE tag at the end of the stream (before an ID3v1 tag, if any), where MPEG tools look.
bool endsWithAPETag(TagLib::IOStream *stream) {
  const long long length = stream->length();
  long long end = length;
  if (length >= 128) {
    stream->seek(length - 128);
    if (stream->readBlock(3) == "TAG") end -= 128;
  }
  bool found = false;
  if (end >= 32) {
    stream->seek(end - 32);
    found = stream->readBlock(8) == "APETAGEX";
  }
  stream->seek(0);
  return found;
}

QString notFlacMessage(const QString &path) {
  return QStringLiteral("\u201C%1\u201D could not be opened as a FLAC file.")
      .arg(QFileInfo(path).fileName());
}

}  // namespace

std::shared_ptr<QMKAudioFile> QMKFlacAudioFile::copy() const {
  return copyInto(std::make_shared<QMKFlacAudioFile>(CopyTag{}));
}

QMKArtworkList QMKFlacAudioFile::getPicturesFromFlacFile(TagLib::FLAC::File *file) const {
  QMKArtworkList images;
  if (!file) return images;
  // The bytes stay in the file; only format, size and position are kept.
  QMKTagPictureSource::Scope scope(FileNames::decode(file->name()), QMKTagPictureSource::FLAC);
  const TagLib::List<TagLib::FLAC::Picture *> pictures = file->pictureList();
  int index = 0;
  for (const TagLib::FLAC::Picture *picture : pictures) {
    const Artwork art = QMKTagPictureSource::flacPicture(picture->data(), index++);
    if (!art.isNull()) images.append(art);
  }
  return images;
}

void QMKFlacAudioFile::savePicturesToFlacFile(TagLib::FLAC::File *file,
                                              const QMKArtworkList &pictures,
                                              QList<QByteArray> *stored) {
  QList<QByteArray> ignored;
  if (!stored) stored = &ignored;
  stored->clear();
  if (!file) return;
  // No save in between: the blocks are rendered once, when the file is saved.
  QMKXiphPictures::write(file, pictures, stored);
}

void QMKFlacAudioFile::dumpMediaAttribInfo(QMKError *error) {
  const auto stream = QMKFileOpening::openForReading(filePath_, FLAC, error);
  if (!stream) return;
  TagLib::FLAC::File file(stream.get(), TagLib::ID3v2::FrameFactory::instance(), true,
                          TagLib::AudioProperties::Average);
  dumpAudioPropeties(&file);
  if (!file.isValid())
    return QMKReadError::fillNotThisKind(error, filePath_, QStringLiteral("a FLAC file"));
  // Pictures of an ID3v2 tag stay in the file too.
  QMKTagPictureSource::Scope scope(filePath_, QMKTagPictureSource::FLAC);
  if (file.hasID3v1Tag()) {
    tagType_ |= QMKTagMap::ID3v1;
    dumpID3V1Info(file.ID3v1Tag());
  }
  if (file.hasXiphComment()) {
    tagType_ |= QMKTagMap::Xiph;
    dumpXiphComments(file.xiphComment());
  }
  if (file.hasID3v2Tag()) {
    tagType_ |= QMKTagMap::ID3v2;
    dumpID3V2Info(file.ID3v2Tag());
  }
  const QMKArtworkList images = getPicturesFromFlacFile(&file);
  if (!images.isEmpty()) setAlbumImg(images);
}

bool QMKFlacAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;
  if (!QMKCustomTagNames::checkStorable(*this, QMKCustomTagNames::Kind::Xiph, error)) return false;

  // The ID3v2 tag would go in front of any file; refuse one that is not a FLAC stream.
  if (!fileIsSupported(targetPath, &TagLib::FLAC::File::isSupported)) {
    reportSaveFailure(*this, error, QMKSaveError::Domain, QMKSaveError::OpenFailedCode,
                      notFlacMessage(targetPath));
    return false;
  }

  const QMKArtworkList *listed = dicReadInfo().artworkList(QMKField::AlbumImg);
  const bool hasList = listed != nullptr;
  const QMKArtworkList images = hasList ? *listed : QMKArtworkList();
  QList<QByteArray> stored;
  const bool cleared = tagsCleared_;
  const auto writer = [&](TagLib::IOStream *stream, QMKError *writerError) {
    auto *frames = TagLib::ID3v2::FrameFactory::instance();
    // Other tags the MPEG view of the file sees go, as the ID3v2 tag replaces them.
    if (endsWithAPETag(stream)) {
      TagLib::MPEG::File mpeg(stream, frames, false);
      if (!mpeg.strip(TagLib::MPEG::File::APE)) return false;
      stream->seek(0);
    }
    TagLib::FLAC::File flac(stream, frames, false);
    if (!flac.isValid()) {
      QMKError::fill(writerError, QMKSaveError::Domain, QMKSaveError::OpenFailedCode,
                     notFlacMessage(targetPath));
      return false;
    }
    // Pictures read from this file take their bytes from this parse, before it changes.
    {
      TagLib::ByteVectorList blocks;
      for (const TagLib::FLAC::Picture *p : flac.pictureList()) blocks.append(p->data());
      const TagLib::ByteVectorList apic = apicData(flac.ID3v2Tag());
      const QMKTagPictureSource::Parsed fromBlocks(targetPath, QMKTagPictureSource::FlacBlocks,
                                                   blocks);
      const QMKTagPictureSource::Parsed fromFrames(targetPath, QMKTagPictureSource::ID3Frames,
                                                   apic);
      if (!fetchPictureBytes(images, writerError)) return false;
    }

    // One pass writes both tags with the same fields; the ID3v2 tag is rendered as v2.4
    // and left out when empty.
    TagLib::ID3v2::Tag *id3 = flac.ID3v2Tag(true);
    if (cleared) removeAllFrames(id3);
    saveID3V2Info(id3);
    TagLib::Ogg::XiphComment *comment = flac.xiphComment(true);
    if (cleared) {
      comment->removeAllFields();
      flac.removePictures();
    }
    saveXiphComments(comment);
    savePicturesToFlacFile(&flac, images, &stored);
    // The ID3v2 tag carries every value an ID3v1 tag could, so it goes whatever
    // stripID3V1InFlacFile says.
    flac.strip(TagLib::FLAC::File::ID3v1);
    return flac.save();
  };
  return saveThroughSafeSave(targetPath, FLAC, writer, error, [&] {
    // New pictures are fetched from the blocks just written, not kept in memory.
    if (hasList)
      setAlbumImg(rebindStoredPictures(images, stored, filePath_,
                                       &QMKTagPictureSource::writtenFlacPicture));
  });
}
