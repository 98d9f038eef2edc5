#include "tagmodel/QMKFlacAudioFile.h"

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/xiphcomment.h>

#include <QFile>

#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKMp3TagSettings.h"
#include "tagmodel/QMKTagMap.h"

using namespace QMKFormatSupport;

namespace {

QByteArray fetchPicture(const QString &path, int index) {
  TagLib::FLAC::File file(nativePath(path).constData(), false);
  if (!file.isValid()) return {};
  const TagLib::List<TagLib::FLAC::Picture *> pictures = file.pictureList();
  if (index < 0 || index >= int(pictures.size())) return {};
  return toBytes(pictures[index]->data());
}

Artwork pictureArtwork(const QByteArray &bytes, const QString &path, int index) {
  return lazyArtwork(bytes, [path, index] { return fetchPicture(path, index); });
}

const QString kSaveFailedDomain = QStringLiteral("save flac file failed!");

}  // namespace

std::shared_ptr<QMKAudioFile> QMKFlacAudioFile::copy() const {
  return copyInto(std::make_shared<QMKFlacAudioFile>(CopyTag{}));
}

QMKArtworkList QMKFlacAudioFile::getPicturesFromFlacFile(TagLib::FLAC::File *file) const {
  QMKArtworkList images;
  if (!file) return images;
  const QString path = QFile::decodeName(file->name());
  const TagLib::List<TagLib::FLAC::Picture *> pictures = file->pictureList();
  int index = 0;
  for (const TagLib::FLAC::Picture *picture : pictures) {
    const Artwork art = pictureArtwork(toBytes(picture->data()), path, index++);
    if (!art.isNull()) images.append(art);
  }
  return images;
}

void QMKFlacAudioFile::savePicturesToFlacFile(TagLib::FLAC::File *file,
                                              const QList<Picture> &pictures) {
  if (!file) return;
  file->removePictures();
  if (!file->save()) logLine("flac file save remove all failed...");
  for (const Picture &p : pictures) {
    auto *block = new TagLib::FLAC::Picture;
    block->setMimeType("image/jpeg");
    block->setType(TagLib::FLAC::Picture::FrontCover);
    block->setWidth(p.size.width());
    block->setHeight(p.size.height());
    block->setData(
        TagLib::ByteVector(p.jpeg.constData(), static_cast<unsigned int>(p.jpeg.size())));
    file->addPicture(block);  // the file owns it
  }
}

void QMKFlacAudioFile::dumpMediaAttribInfo(QMKError *) {
  TagLib::FLAC::File file(nativePath(filePath_).constData(),
                          TagLib::ID3v2::FrameFactory::instance(), true,
                          TagLib::AudioProperties::Average);
  dumpAudioPropeties(&file);
  if (!file.isValid()) return;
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

  // Pictures read from this file fetch their bytes from it; both passes below rewrite it.
  const QMKArtworkList *listed = dicReadInfo().artworkList(QMKField::AlbumImg);
  const bool hasList = listed != nullptr;
  const QMKArtworkList images = hasList ? *listed : QMKArtworkList();
  QList<QByteArray> jpegs;
  if (!encodePicturesAsJpeg(images, &jpegs, error)) {
    setStatus(SaveFailed);
    return false;
  }
  QList<Picture> pictures;
  for (int i = 0; i < images.size(); ++i) pictures.append({jpegs.at(i), images.at(i).size()});

  const QByteArray path = nativePath(targetPath);
  const QString failure = QStringLiteral("The tags could not be written to %1.").arg(targetPath);
  {
    // The ID3v2 pass would write into any file; refuse before it touches one that is not
    // a writable FLAC stream.
    TagLib::FLAC::File probe(path.constData(), false);
    if (!probe.isValid() || probe.readOnly()) {
      reportSaveFailure(*this, error, kSaveFailedDomain, kSaveFailedCode, failure);
      return false;
    }
  }

  bool written = true;
  {
    TagLib::MPEG::File mpeg(path.constData(), TagLib::ID3v2::FrameFactory::instance(), false);
    if (TagLib::ID3v2::Tag *id3 = mpeg.ID3v2Tag(true)) {
      saveID3V2Info(id3);
      written = mpeg.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
    }
  }
  {
    TagLib::FLAC::File flac(path.constData(), TagLib::ID3v2::FrameFactory::instance(), false);
    saveXiphComments(flac.xiphComment(true));
    savePicturesToFlacFile(&flac, pictures);
    if (QMKMp3TagSettings::sharedSettings().stripID3V1InFlacFile() && flac.hasID3v1Tag())
      flac.strip(TagLib::FLAC::File::ID3v1);
    written = flac.save() && written;
  }
  if (!written) {
    reportSaveFailure(*this, error, kSaveFailedDomain, kSaveFailedCode, failure);
    return false;
  }

  // The picture blocks on disk are now the JPEG copies; point the pictures at them.
  if (hasList && isSameFile(targetPath, filePath_)) {
    QMKArtworkList rebound;
    for (int i = 0; i < images.size(); ++i) {
      const Artwork art =
          jpegs.at(i).isEmpty() ? Artwork() : pictureArtwork(jpegs.at(i), filePath_, i);
      rebound.append(art.isNull() ? images.at(i) : art);
    }
    setAlbumImg(rebound);
  }
  return true;
}
