#include "tagmodel/QMKM4AAudioFile.h"

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>
#include <taglib/tbytevectorlist.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <vector>

#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace QMKFormatSupport;

namespace {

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

const TagLib::String kCoverItem("covr", TagLib::String::Latin1);

enum class ItemKind { Text, NumberPair, Boolean, Integer, RatingByte, Covers };

struct Mp4Item {
  QString key;
  TagLib::String name;
  ItemKind kind;
};

// The map's items with their names in TagLib's form and their kinds, made once: every file
// read looks up all of them.
const std::vector<Mp4Item> &mp4Items() {
  static const std::vector<Mp4Item> items = [] {
    std::vector<Mp4Item> out;
    for (const auto &[key, name] : mp4Map().entries()) {
      ItemKind kind = ItemKind::Text;
      if (isNumberPair(key))
        kind = ItemKind::NumberPair;
      else if (key == QMKField::AlbumImg)
        kind = ItemKind::Covers;
      else if (isBoolean(key))
        kind = ItemKind::Boolean;
      else if (isInteger(key))
        kind = name == QLatin1String("rtng") ? ItemKind::RatingByte : ItemKind::Integer;
      out.push_back({key, toTagLatin1(name), kind});
    }
    return out;
  }();
  return items;
}

// Whether the file's top-level atoms include the movie atom ("moov"), without which TagLib
// has no item list to give: a few header reads instead of parsing the file.
bool hasMovieAtom(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 length = file.size();
  qint64 pos = 0;
  while (pos + 8 <= length) {
    if (!file.seek(pos)) return false;
    const QByteArray header = file.read(16);
    if (header.size() < 8) return false;
    quint64 size = qFromBigEndian<quint32>(header.constData());
    if (size == 1) {  // 64-bit size
      if (header.size() < 16) return false;
      size = qFromBigEndian<quint64>(header.constData() + 8);
    } else if (size == 0) {  // up to the end
      size = quint64(length - pos);
    }
    if (size < 8) return false;
    if (header.mid(4, 4) == "moov") return true;
    if (size > quint64(length - pos)) return false;
    pos += qint64(size);
  }
  return false;
}

QString mimeTypeOf(TagLib::MP4::CoverArt::Format format) {
  switch (format) {
    case TagLib::MP4::CoverArt::JPEG:
      return QStringLiteral("image/jpeg");
    case TagLib::MP4::CoverArt::PNG:
      return QStringLiteral("image/png");
    default:
      return QStringLiteral("image");
  }
}

}  // namespace

void QMKM4AAudioFile::dumpMediaAttribInfo(QMKError *error) {
  const auto stream = QMKFileOpening::openForReading(filePath_, MP4, error);
  if (!stream) return;
  TagLib::MP4::File file(stream.get(), true, TagLib::AudioProperties::Average);
  dumpAudioPropeties(&file);
  if (!file.isValid())
    return QMKReadError::fillNotThisKind(error, filePath_, QStringLiteral("an MP4 file"));
  TagLib::MP4::Tag *tag = file.isValid() ? file.tag() : nullptr;
  if (!tag || !file.hasMP4Tag()) {
    QMKError::fill(error, QStringLiteral("can not dump m4a tag info tag!"), -1000,
                   QStringLiteral("The file holds no MP4 metadata."));
    return;
  }
  tagType_ = QMKTagMap::MP4;

  // Covers stay in the file; only format, size and position are kept.
  QMKTagPictureSource::Scope scope(filePath_, QMKTagPictureSource::MP4);
  // Looked up in the map itself: Tag::item() would add an empty item for every absent name.
  const TagLib::MP4::ItemMap &items = tag->itemMap();
  QMKFieldDictionary &dic = dicReadInfo();
  for (const Mp4Item &entry : mp4Items()) {
    const auto found = items.find(entry.name);
    if (found == items.end() || !found->second.isValid()) continue;
    const TagLib::MP4::Item &item = found->second;
    switch (entry.kind) {
      case ItemKind::NumberPair: {
        const TagLib::MP4::Item::IntPair pair = item.toIntPair();
        dic.setText(entry.key,
                    QString::number(pair.first) + QLatin1Char('/') + QString::number(pair.second));
        break;
      }
      case ItemKind::Covers: {
        QMKArtworkList images;
        const TagLib::MP4::CoverArtList covers = item.toCoverArtList();
        int index = 0;
        for (const TagLib::MP4::CoverArt &cover : covers) {
          const Artwork art = QMKTagPictureSource::mp4Cover(cover.data(), index++);
          if (art.isNull()) continue;
          strMineType_ = mimeTypeOf(cover.format());
          images.append(art);
        }
        if (!images.isEmpty()) setAlbumImg(images);
        break;
      }
      case ItemKind::Boolean:
        dic.setText(entry.key, item.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        break;
      case ItemKind::RatingByte:  // stored as one byte
        dic.setText(entry.key, QString::number(int(item.toByte())));
        break;
      case ItemKind::Integer:
        dic.setText(entry.key, QString::number(item.toInt()));
        break;
      case ItemKind::Text: {
        const QString text = joined(item.toStringList());
        if (!text.isEmpty()) dic.setText(entry.key, text);
        break;
      }
    }
  }

  const QMKTagMapDic &map = mp4Map();
  dicCustomTags_.clear();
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
  if (!hasMovieAtom(targetPath)) return noTag(targetPath, error);

  const QMKArtworkList *listed = dicReadInfo().artworkList(QMKField::AlbumImg);
  const bool hasList = listed != nullptr;
  const QMKArtworkList images = hasList ? *listed : QMKArtworkList();
  QList<QByteArray> jpegs;
  const bool cleared = tagsCleared_;
  const auto writer = [&](TagLib::IOStream *stream, QMKError *writerError) {
    TagLib::MP4::File file(stream, false);
    TagLib::MP4::Tag *tag = file.isValid() ? file.tag() : nullptr;
    if (!tag) {
      noTag(targetPath, writerError);
      return false;
    }
    {
      // Covers read from this file take their bytes from this parse, before it changes.
      TagLib::ByteVectorList covers;
      const auto found = tag->itemMap().find(kCoverItem);
      if (found != tag->itemMap().end())
        for (const TagLib::MP4::CoverArt &cover : found->second.toCoverArtList())
          covers.append(cover.data());
      const QMKTagPictureSource::Parsed parsed(targetPath, QMKTagPictureSource::Mp4Covers, covers);
      if (!encodePicturesAsJpeg(images, &jpegs, writerError)) return false;
    }
    if (cleared) {
      // Names first: removing while walking the (shared) map would invalidate it.
      std::vector<TagLib::String> names;
      for (const auto &item : tag->itemMap()) names.push_back(item.first);
      for (const TagLib::String &name : names) tag->removeItem(name);
    }
    saveMP4Tag(tag);
    return file.save();
  };
  return saveThroughSafeSave(targetPath, MP4, writer, error, [&] {
    // The covers on disk are now the JPEG copies.
    if (hasList)
      setAlbumImg(
          rebindStoredPictures(images, jpegs, filePath_, &QMKTagPictureSource::writtenMp4Cover));
  });
}

bool QMKM4AAudioFile::noTag(const QString &targetPath, QMKError *error) {
  reportSaveFailure(*this, error, QStringLiteral("unable mp4 tag!"), -1001,
                    QStringLiteral("\u201C%1\u201D holds no MP4 metadata that can be written.")
                        .arg(QFileInfo(targetPath).fileName()));
  return false;
}

std::shared_ptr<QMKAudioFile> QMKM4AAudioFile::copy() const {
  return copyInto(std::make_shared<QMKM4AAudioFile>(CopyTag{}));
}
