#include "tagmodel/QMKOggAudioFile.h"

#include <taglib/flacpicture.h>
#include <taglib/oggfile.h>
#include <taglib/tbytevectorlist.h>
#include <taglib/tfilestream.h>
#include <taglib/xiphcomment.h>

#include <QFileInfo>

#include "tagmodel/QMKCustomTagNames.h"
#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKLog.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKSaveError.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"
#include "tagmodel/QMKXiphPictures.h"

using namespace QMKFormatSupport;

namespace {

bool startsWithOggPage(const QString &path) {
  const auto stream = QMKFileOpening::openStream(path);
  return stream && stream->readBlock(4) == "OggS";
}

}  // namespace

std::shared_ptr<QMKAudioFile> QMKOggAudioFile::copy() const {
  return copyInto(std::make_shared<QMKOggAudioFile>(CopyTag{}));
}

std::unique_ptr<TagLib::Ogg::File> QMKOggAudioFile::getOggFileInstance(TagLib::IOStream *stream) {
  return QMKOggCodec::open(stream, &eumFileSubType_);
}

void QMKOggAudioFile::dumpMediaAttribInfo(QMKError *error) {
  const auto stream = QMKFileOpening::openForReading(filePath_, Ogg, error);
  if (!stream) return;
  std::unique_ptr<TagLib::Ogg::File> file = getOggFileInstance(stream.get());
  if (!file) {
    qCDebug(lcTagModel) << "dump ogg file attribute failed..." << filePath_;
    // An Ogg stream of a codec without tags here is still an Ogg file.
    stream->seek(0);
    if (stream->readBlock(4) != "OggS")
      QMKReadError::fillNotThisKind(error, filePath_, QStringLiteral("an Ogg file"));
    return;
  }
  tagType_ |= QMKTagMap::Xiph;
  dumpAudioPropeties(file.get());
  TagLib::Ogg::XiphComment *comment = QMKOggCodec::commentOf(file.get());
  dumpXiphComments(comment);
  if (!comment) return;
  // The bytes stay in the file; only format, size and position are kept.
  QMKTagPictureSource::Scope scope(filePath_, QMKTagPictureSource::Ogg);
  QMKArtworkList images;
  int index = 0;
  for (const TagLib::FLAC::Picture *picture : comment->pictureList()) {
    const Artwork art = QMKTagPictureSource::oggPicture(picture->data(), index++);
    if (!art.isNull()) images.append(art);
  }
  if (!images.isEmpty()) setAlbumImg(images);
}

bool QMKOggAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;
  if (!QMKCustomTagNames::checkStorable(*this, QMKCustomTagNames::Kind::Xiph, error)) return false;
  // Telling the codec means parsing the whole comment, which the writer does anyway; only a
  // file that is no Ogg stream at all is turned away before.
  if (!startsWithOggPage(targetPath)) return noCodec(targetPath, error);
  const QMKArtworkList *listed = dicReadInfo().artworkList(QMKField::AlbumImg);
  const bool hasList = listed != nullptr;
  const QMKArtworkList images = hasList ? *listed : QMKArtworkList();
  QList<QByteArray> stored;
  const bool cleared = tagsCleared_;
  const auto writer = [&](TagLib::IOStream *stream, QMKError *writerError) {
    std::unique_ptr<TagLib::Ogg::File> file = getOggFileInstance(stream);
    TagLib::Ogg::XiphComment *comment = QMKOggCodec::commentOf(file.get());
    if (!comment) return noCodec(targetPath, writerError);
    // Pictures read from this file take their bytes from this parse, before it changes.
    {
      TagLib::ByteVectorList held;
      for (const TagLib::FLAC::Picture *p : comment->pictureList()) held.append(p->data());
      const QMKTagPictureSource::Parsed parsed(targetPath, QMKTagPictureSource::OggPictures, held);
      if (!fetchPictureBytes(images, writerError)) return false;
    }
    if (cleared) {
      comment->removeAllFields();
      comment->removeAllPictures();
    }
    saveXiphComments(comment);
    QMKXiphPictures::write(comment, images, &stored);
    return QMKOggCodec::save(file.get(), eumFileSubType_);
  };
  return saveThroughSafeSave(targetPath, Ogg, writer, error, [&] {
    // New pictures are fetched from the comment just written, not kept in memory.
    if (hasList)
      setAlbumImg(
          rebindStoredPictures(images, stored, filePath_, &QMKTagPictureSource::writtenOggPicture));
  });
}

bool QMKOggAudioFile::noCodec(const QString &targetPath, QMKError *error) {
  qCDebug(lcTagModel) << "save ogg file attribute failed..." << targetPath;
  reportSaveFailure(*this, error, QStringLiteral("save ogg file attribute failed..."),
                    QMKSaveError::OpenFailedCode,
                    QStringLiteral("\u201C%1\u201D holds no Ogg stream whose tags can be written.")
                        .arg(QFileInfo(targetPath).fileName()));
  return false;
}
