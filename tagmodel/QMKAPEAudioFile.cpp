#include "tagmodel/QMKAPEAudioFile.h"

#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>

#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKTagMap.h"

using namespace QMKFormatSupport;

namespace {

QString coverItemKey() {
  return QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::APE)->value(QMKField::AlbumImg);
}

QByteArray coverBytes(TagLib::APE::Tag *tag) {
  if (!tag) return {};
  const TagLib::APE::ItemListMap &items = tag->itemListMap();
  const auto found = items.find(toTagLatin1(coverItemKey()).upper());
  if (found == items.end()) return {};
  return toBytes(found->second.binaryData());
}

QByteArray fetchCover(const QString &path) {
  TagLib::APE::File file(nativePath(path).constData(), false);
  return file.isValid() ? coverBytes(file.APETag()) : QByteArray();
}

Artwork coverArtwork(const QByteArray &bytes, const QString &path) {
  return lazyArtwork(bytes, [path] { return fetchCover(path); });
}

}  // namespace

std::shared_ptr<QMKAudioFile> QMKAPEAudioFile::copy() const {
  return copyInto(std::make_shared<QMKAPEAudioFile>(CopyTag{}));
}

void QMKAPEAudioFile::dumpMediaAttribInfo(QMKError *) {
  TagLib::APE::File file(nativePath(filePath_).constData(), true, TagLib::AudioProperties::Average);
  dumpAudioPropeties(&file);
  if (!file.isValid()) return;
  if (file.hasID3v1Tag()) {
    tagType_ |= QMKTagMap::ID3v1;
    dumpID3V1Info(file.ID3v1Tag());
  }
  if (file.hasAPETag()) {
    tagType_ |= QMKTagMap::APE;
    dumpAPETagInfo(file.APETag());
    // Keep the cover's bytes on disk rather than in the object.
    const Artwork cover = coverArtwork(coverBytes(file.APETag()), filePath_);
    if (!cover.isNull()) setAlbumImg({cover});
  }
}

bool QMKAPEAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;

  // Only the first picture is stored; take its bytes before the file changes.
  const QMKArtworkList *listed = dicReadInfo().artworkList(QMKField::AlbumImg);
  const QMKArtworkList first =
      listed && !listed->isEmpty() ? QMKArtworkList{listed->first()} : QMKArtworkList();
  QList<QByteArray> jpegs;
  if (!encodePicturesAsJpeg(first, &jpegs, error)) {
    setStatus(SaveFailed);
    return false;
  }

  const QString failure = QStringLiteral("The tags could not be written to %1.").arg(targetPath);
  // TagLib would append an APE tag to any file; refuse one that is not Monkey's Audio.
  const bool monkeys = fileIsSupported(targetPath, &TagLib::APE::File::isSupported);
  TagLib::APE::File file(nativePath(targetPath).constData(), false);
  if (!monkeys || !file.isValid() || file.readOnly()) {
    reportSaveFailure(*this, error, QStringLiteral("save ape file failed!"), kSaveFailedCode,
                      failure);
    return false;
  }
  saveAPETagInfo(file.APETag(true));
  file.strip(TagLib::APE::File::ID3v1);
  if (!file.save()) {
    reportSaveFailure(*this, error, QStringLiteral("save ape file failed!"), kSaveFailedCode,
                      failure);
    return false;
  }

  if (!first.isEmpty() && !jpegs.first().isEmpty() && isSameFile(targetPath, filePath_)) {
    const Artwork cover = coverArtwork(jpegs.first(), filePath_);
    QMKArtworkList *images = dicReadInfo().artworkList(QMKField::AlbumImg);
    if (!cover.isNull() && images && !images->isEmpty()) (*images)[0] = cover;
  }
  return true;
}
