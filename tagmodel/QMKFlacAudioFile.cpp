#include "tagmodel/QMKFlacAudioFile.h"

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/xiphcomment.h>

#include <QFile>
#include <QFileInfo>

#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKMp3TagSettings.h"
#include "tagmodel/QMKSafeSave.h"
#include "tagmodel/QMKSaveError.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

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

  {
    // The ID3v2 pass would write into any file; refuse one that is not a FLAC stream.
    TagLib::FLAC::File probe(nativePath(targetPath).constData(), false);
    if (!probe.isValid()) {
      reportSaveFailure(*this, error, QMKSaveError::Domain, QMKSaveError::OpenFailedCode,
                        QStringLiteral("\u201C%1\u201D could not be opened as a FLAC file.")
                            .arg(QFileInfo(targetPath).fileName()));
      return false;
    }
  }

  const bool cleared = tagsCleared_;
  const bool stripV1 = QMKMp3TagSettings::sharedSettings().stripID3V1InFlacFile();
  const auto writer = [&](TagLib::IOStream *stream, QMKError *) {
    auto *frames = TagLib::ID3v2::FrameFactory::instance();
    bool written = true;
    {
      // Both tags carry the same fields.
      TagLib::MPEG::File mpeg(stream, frames, false);
      if (TagLib::ID3v2::Tag *id3 = mpeg.ID3v2Tag(true)) {
        if (cleared) removeAllFrames(id3);
        saveID3V2Info(id3);
        written =
            mpeg.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
      }
    }
    stream->seek(0);
    TagLib::FLAC::File flac(stream, frames, false);
    if (!flac.isValid()) return false;
    TagLib::Ogg::XiphComment *comment = flac.xiphComment(true);
    if (cleared) comment->removeAllFields();
    saveXiphComments(comment);
    savePicturesToFlacFile(&flac, pictures);
    if (stripV1 && flac.hasID3v1Tag()) flac.strip(TagLib::FLAC::File::ID3v1);
    return flac.save() && written;
  };
  const bool saved = QMKSafeSave::save(targetPath, FLAC, rewound(writer), error);
  if (!saved) {
    setStatus(SaveFailed);
    return false;
  }
  tagsCleared_ = false;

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
