// APE tags (in MP3 and Monkey's Audio files) into and out of the field dictionary.
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <QSet>

#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKTagLibString.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using QMKTagLib::toQString;
using QMKTagLib::toTString;

void QMKAudioFile::dumpAPETagInfo(TagLib::APE::Tag *tag) {
  if (!tag || tag->isEmpty()) return;
  const QMKTagMapDic &map = *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::APE);
  const TagLib::APE::ItemListMap &items = tag->itemListMap();  // keys upper-cased by TagLib

  for (const auto &[key, itemKey] : map.entries()) {
    const auto it = items.find(toTString(itemKey).upper());
    if (it == items.end() || it->second.isEmpty()) continue;
    const TagLib::APE::Item &item = it->second;
    if (key == QMKField::AlbumImg) {
      const Artwork art = QMKTagPictureSource::apeCover(item.binaryData(), itemKey);
      if (!art.isNull()) dicReadInfo_->insert(QMKField::AlbumImg, QMKArtworkList{art});
    } else {
      const QString text = toQString(item.values().toString(" "));
      if (!text.isEmpty()) dicReadInfo_->setText(key, text);
    }
  }

  QSet<QString> mappedKeys;
  for (const auto &entry : map.entries()) mappedKeys.insert(entry.second.toUpper());
  for (const auto &[itemKey, item] : items) {
    const QString name = toQString(itemKey);
    if (name.isEmpty() || mappedKeys.contains(name.toUpper())) continue;
    const QString text = toQString(item.values().toString(" "));
    if (!text.isEmpty()) dicCustomTags_.insert(name, text);
  }
}

void QMKAudioFile::saveAPETagInfo(TagLib::APE::Tag *tag) {
  if (!tag) return;
  const QMKTagMapDic &map = *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::APE);

  for (auto it = dicReadInfo_->constBegin(); it != dicReadInfo_->constEnd(); ++it) {
    const QString itemKey = map.value(it.key());
    if (itemKey.isEmpty()) continue;
    const TagLib::String name = toTString(itemKey);
    if (const auto *images = std::get_if<QMKArtworkList>(&it.value())) {
      if (it.key() != QMKField::AlbumImg) continue;
      if (images->isEmpty()) {
        tag->removeItem(name);
      } else {
        // The APE cover holds one picture, as bare JPEG data.
        const QByteArray jpeg = images->first().encoded(QStringLiteral("jpg"));
        if (jpeg.isEmpty())
          tag->removeItem(name);
        else
          tag->setItem(name, TagLib::APE::Item(name, QMKTagLib::toByteVector(jpeg), true));
      }
      continue;
    }
    const QString &value = std::get<QString>(it.value());
    if (value.isEmpty())
      tag->removeItem(name);
    else
      tag->addValue(name, toTString(value), true);
  }

  for (auto it = dicCustomTags_.constBegin(); it != dicCustomTags_.constEnd(); ++it) {
    const TagLib::String name = toTString(it.key());
    if (it.value().isEmpty())
      tag->removeItem(name);
    else
      tag->addValue(name, toTString(it.value()), true);
  }
}
