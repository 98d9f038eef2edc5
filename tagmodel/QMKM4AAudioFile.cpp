#include "tagmodel/QMKM4AAudioFile.h"

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKSafeSave.h"
#include "tagmodel/QMKTagMap.h"

using namespace QMKFormatSupport;

namespace {

const QString kCovr = QStringLiteral("covr");
const QString kRating = QStringLiteral("Rating");
const QString kBPM = QStringLiteral("BPM");
const QString kCompilation = QStringLiteral("PartOfCompilation");

const QMKTagMapDic &mp4Map() {
  return *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::MP4);
}

bool isNumberPair(const QString &key) {
  return key == QMKField::Track || key == QMKField::DiscNumber;
}
bool isBoolean(const QString &key) {
  return key == QMKField::Podcast || key == kCompilation;
}
bool isInteger(const QString &key) {
  return key == kRating || key == kBPM;
}

// Bytes of the index-th cover of the file at path, read again from disk.
QByteArray fetchCover(const QString &path, int index) {
  TagLib::MP4::File file(nativePath(path).constData(), false);
  if (!file.isValid() || !file.tag()) return {};
  const TagLib::MP4::CoverArtList covers = file.tag()->item("covr").toCoverArtList();
  if (index < 0 || index >= int(covers.size())) return {};
  return toBytes(covers[index].data());
}

Artwork coverArtwork(const QByteArray &bytes, const QString &path, int index) {
  return lazyArtwork(bytes, [path, index] { return fetchCover(path, index); });
}

}  // namespace

void QMKM4AAudioFile::dumpMediaAttribInfo(QMKError *error) {
  TagLib::MP4::File file(nativePath(filePath_).constData(), true, TagLib::AudioProperties::Average);
  dumpAudioPropeties(&file);
  TagLib::MP4::Tag *tag = file.isValid() ? file.tag() : nullptr;
  if (!tag || !file.hasMP4Tag()) {
    QMKError::fill(error, QStringLiteral("can not dump m4a tag info tag!"), -1000,
                   QStringLiteral("The file holds no MP4 metadata."));
    return;
  }
  tagType_ = QMKTagMap::MP4;

  const QMKTagMapDic &map = mp4Map();
  QMKFieldDictionary &dic = dicReadInfo();
  for (const auto &[key, name] : map.entries()) {
    const TagLib::MP4::Item item = tag->item(toTagLatin1(name));
    if (!item.isValid()) continue;
    if (isNumberPair(key)) {
      const TagLib::MP4::Item::IntPair pair = item.toIntPair();
      dic.setText(key, QStringLiteral("%1/%2").arg(pair.first).arg(pair.second));
    } else if (key == QMKField::AlbumImg) {
      QMKArtworkList images;
      const TagLib::MP4::CoverArtList covers = item.toCoverArtList();
      int index = 0;
      for (const TagLib::MP4::CoverArt &cover : covers) {
        const Artwork art = coverArtwork(toBytes(cover.data()), filePath_, index++);
        if (art.isNull()) continue;
        switch (cover.format()) {
          case TagLib::MP4::CoverArt::JPEG:
            strMineType_ = QStringLiteral("image/jpeg");
            break;
          case TagLib::MP4::CoverArt::PNG:
            strMineType_ = QStringLiteral("image/png");
            break;
          default:
            strMineType_ = QStringLiteral("image");
            break;
        }
        images.append(art);
      }
      if (!images.isEmpty()) setAlbumImg(images);
    } else if (isBoolean(key)) {
      dic.setText(key, item.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (isInteger(key)) {
      // "rtng" is stored as one byte, "tmpo" as an integer.
      const int value = name == QLatin1String("rtng") ? int(item.toByte()) : item.toInt();
      dic.setText(key, QString::number(value));
    } else {
      const QString text = joined(item.toStringList());
      if (!text.isEmpty()) dic.setText(key, text);
    }
  }

  dicCustomTags_.clear();
  const TagLib::MP4::ItemMap &items = tag->itemMap();
  for (auto it = items.begin(); it != items.end(); ++it) {
    const QString name = fromTag(it->first);
    if (name.isEmpty() || map.containsNativeId(name)) continue;
    const QString text = joined(it->second.toStringList());
    if (!text.isEmpty()) dicCustomTags_.insert(name, text);
  }
}

void QMKM4AAudioFile::saveMP4Tag(TagLib::MP4::Tag *tag) {
  if (!tag) return;
  const QMKTagMapDic &map = mp4Map();
  const QMKFieldDictionary &dic = dicReadInfo();
  for (auto it = dic.cbegin(); it != dic.cend(); ++it) {
    const QString &key = it.key();
    const QString name = map.value(key);
    if (name.isEmpty()) continue;
    const TagLib::String item = toTagLatin1(name);

    if (key == QMKField::AlbumImg) {
      if (tag->contains(item)) tag->removeItem(item);
      const QMKArtworkList *images = std::get_if<QMKArtworkList>(&it.value());
      TagLib::MP4::CoverArtList covers;
      if (images) {
        for (const Artwork &image : *images) {
          const QByteArray jpeg = QMKAudioFile::image(image, QStringLiteral("jpg"));
          covers.append(TagLib::MP4::CoverArt(
              TagLib::MP4::CoverArt::JPEG,
              TagLib::ByteVector(jpeg.constData(), static_cast<unsigned int>(jpeg.size()))));
        }
      }
      if (!covers.isEmpty()) tag->setItem(item, TagLib::MP4::Item(covers));
      continue;
    }

    const QString *text = std::get_if<QString>(&it.value());
    const QString value = text ? *text : QString();
    if (isNumberPair(key)) {
      if (value.isEmpty()) {
        tag->removeItem(item);
        continue;
      }
      const QStringList parts = value.split(QLatin1Char('/'));
      if (parts.size() == 1)
        tag->setItem(item, TagLib::MP4::Item(intValue(parts[0]), 0));
      else if (parts.size() == 2)
        tag->setItem(item, TagLib::MP4::Item(intValue(parts[0]), intValue(parts[1])));
    } else if (isBoolean(key)) {
      tag->setItem(item, TagLib::MP4::Item(boolValue(value)));
    } else if (isInteger(key)) {
      const int number = intValue(value);
      if (name == QLatin1String("rtng"))
        tag->setItem(item,
                     TagLib::MP4::Item(static_cast<unsigned char>(std::clamp(number, 0, 255))));
      else
        tag->setItem(item, TagLib::MP4::Item(number));
    } else if (!value.isEmpty()) {
      tag->setItem(item, TagLib::MP4::Item(TagLib::StringList(toTagUtf8(value))));
    } else if (tag->contains(item)) {
      tag->removeItem(item);
    }
  }

  for (auto it = dicCustomTags_.cbegin(); it != dicCustomTags_.cend(); ++it) {
    const TagLib::String item = toTagLatin1(it.key());
    if (!it.value().isEmpty())
      tag->setItem(item, TagLib::MP4::Item(TagLib::StringList(toTagUtf8(it.value()))));
    else
      tag->removeItem(item);
  }
}

bool QMKM4AAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;

  // Covers read from this file fetch their bytes from it: take them before it changes.
  const QMKArtworkList *listed = dicReadInfo().artworkList(QMKField::AlbumImg);
  const bool hasList = listed != nullptr;
  const QMKArtworkList images = hasList ? *listed : QMKArtworkList();
  QList<QByteArray> jpegs;
  if (!encodePicturesAsJpeg(images, &jpegs, error)) {
    setStatus(SaveFailed);
    return false;
  }

  {
    TagLib::MP4::File probe(nativePath(targetPath).constData(), false);
    if (!probe.isValid() || !probe.tag()) {
      reportSaveFailure(*this, error, QStringLiteral("unable mp4 tag!"), -1001,
                        QStringLiteral("\u201C%1\u201D holds no MP4 metadata that can be written.")
                            .arg(QFileInfo(targetPath).fileName()));
      return false;
    }
  }
  const bool cleared = tagsCleared_;
  const auto writer = [&](TagLib::IOStream *stream, QMKError *) {
    TagLib::MP4::File file(stream, true, TagLib::AudioProperties::Average);
    TagLib::MP4::Tag *tag = file.isValid() ? file.tag() : nullptr;
    if (!tag) return false;
    if (cleared) {
      // Names first: removing while walking the (shared) map would invalidate
      // it.
      std::vector<TagLib::String> names;
      for (const auto &item : tag->itemMap()) names.push_back(item.first);
      for (const TagLib::String &name : names) tag->removeItem(name);
    }
    saveMP4Tag(tag);
    return file.save();
  };
  const bool saved = QMKSafeSave::save(targetPath, MP4, rewound(writer), error);
  if (!saved) {
    setStatus(SaveFailed);
    return false;
  }
  tagsCleared_ = false;

  // The covers on disk are now the JPEG copies; point the pictures at them.
  if (hasList && isSameFile(targetPath, filePath_)) {
    QMKArtworkList rebound;
    for (int i = 0; i < images.size(); ++i) {
      const Artwork art =
          jpegs.value(i).isEmpty() ? Artwork() : coverArtwork(jpegs.value(i), filePath_, i);
      rebound.append(art.isNull() ? images.at(i) : art);
    }
    setAlbumImg(rebound);
  }
  return true;
}

std::shared_ptr<QMKAudioFile> QMKM4AAudioFile::copy() const {
  return copyInto(std::make_shared<QMKM4AAudioFile>(CopyTag{}));
}
