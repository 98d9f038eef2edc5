#include "tagmodel/QMKAPEAudioFile.h"

#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>

#include <QFileInfo>
#include <vector>

#include "tagmodel/QMKCustomTagNames.h"
#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKSaveError.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace QMKFormatSupport;

namespace {
const QString kCoverKey = QStringLiteral("COVER ART (FRONT)");
}  // namespace

std::shared_ptr<QMKAudioFile> QMKAPEAudioFile::copy() const {
  return copyInto(std::make_shared<QMKAPEAudioFile>(CopyTag{}));
}

void QMKAPEAudioFile::dumpMediaAttribInfo(QMKError *error) {
  const auto stream = QMKFileOpening::openForReading(filePath_, APE, error);
  if (!stream) return;
  TagLib::APE::File file(stream.get(), true, TagLib::AudioProperties::Average);
  dumpAudioPropeties(&file);
  if (!file.isValid())
    return QMKReadError::fillNotThisKind(error, filePath_, QStringLiteral("a Monkey's Audio file"));
  // The cover stays in the file; it is fetched from it when shown or written.
  QMKTagPictureSource::Scope pictures(filePath_, QMKTagPictureSource::MonkeysAudio);
  if (file.hasID3v1Tag()) {
    tagType_ |= QMKTagMap::ID3v1;
    dumpID3V1Info(file.ID3v1Tag());
  }
  if (file.hasAPETag()) {
    tagType_ |= QMKTagMap::APE;
    dumpAPETagInfo(file.APETag());
  }
}

bool QMKAPEAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;
  if (!QMKCustomTagNames::checkStorable(*this, QMKCustomTagNames::Kind::APE, error)) return false;

  // Only the first picture is stored; take its bytes before the file changes.
  const QMKArtworkList *listed = dicReadInfo().artworkList(QMKField::AlbumImg);
  const QMKArtworkList first =
      listed && !listed->isEmpty() ? QMKArtworkList{listed->first()} : QMKArtworkList();
  if (!fetchPictureBytes(first, error)) {
    setStatus(SaveFailed);
    return false;
  }

  // TagLib would append an APE tag to any file; refuse one that is not Monkey's Audio.
  if (!fileIsSupported(targetPath, &TagLib::APE::File::isSupported)) {
    reportSaveFailure(*this, error, QMKSaveError::Domain, QMKSaveError::OpenFailedCode,
                      QStringLiteral("\u201C%1\u201D could not be opened as a Monkey's Audio file.")
                          .arg(QFileInfo(targetPath).fileName()));
    return false;
  }
  const bool cleared = tagsCleared_;
  TagLib::ByteVector storedCover;
  const auto writer = [&](TagLib::IOStream *stream, QMKError *) {
    TagLib::APE::File file(stream, false);
    if (!file.isValid()) return false;
    TagLib::APE::Tag *tag = file.APETag(true);
    if (cleared) {
      // Keys first: removing while walking the (shared) map would invalidate it.
      std::vector<TagLib::String> keys;
      for (const auto &item : tag->itemListMap()) keys.push_back(item.first);
      for (const TagLib::String &key : keys) tag->removeItem(key);
    }
    saveAPETagInfo(tag);
    const auto cover = tag->itemListMap().find(TagLib::String(kCoverKey.toStdString()).upper());
    if (cover != tag->itemListMap().end()) storedCover = cover->second.binaryData();
    file.strip(TagLib::APE::File::ID3v1);  // always: the APE tag holds every value
    return file.save();
  };
  return saveThroughSafeSave(targetPath, APE, writer, error, [&] {
    // The stored cover is the first picture now; point it at the file.
    if (first.isEmpty() || storedCover.isEmpty()) return;
    QMKTagPictureSource::Scope pictures(filePath_, QMKTagPictureSource::MonkeysAudio);
    const Artwork cover = QMKTagPictureSource::apeCover(storedCover, kCoverKey);
    QMKArtworkList *images = dicReadInfo().artworkList(QMKField::AlbumImg);
    if (!cover.isNull() && images && !images->isEmpty()) (*images)[0] = cover;
  });
}
