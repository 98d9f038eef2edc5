// APE tags (in MP3 and Monkey's Audio files) into and out of the field dictionary.
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <QSet>
#include <cstring>

#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKCustomTagNames.h"
#include "tagmodel/QMKHeldValues.h"
#include "tagmodel/QMKTagLibString.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using QMKTagLib::toQString;
using QMKTagLib::toTString;

namespace {

// Everything dumpAPETagInfo reads; the cover only when asked.
void readAPE(QMKAudioFile &file, TagLib::APE::Tag *tag, bool withCover) {
  if (!tag || tag->isEmpty()) return;
  const QMKTagMapDic &map = *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::APE);
  const TagLib::APE::ItemListMap &items = tag->itemListMap();  // keys upper-cased by TagLib

  for (const auto &[key, itemKey] : map.entries()) {
    const auto it = items.find(toTString(itemKey).upper());
    if (it == items.end() || it->second.isEmpty()) continue;
    const TagLib::APE::Item &item = it->second;
    if (key == QMKField::AlbumImg) {
      if (!withCover) continue;
      const Artwork art = QMKTagPictureSource::apeCover(item.binaryData(), itemKey);
      if (!art.isNull()) file.dicReadInfo().insert(QMKField::AlbumImg, QMKArtworkList{art});
    } else {
      const QString text = toQString(item.values().toString(" "));
      if (!text.isEmpty()) file.dicReadInfo().setText(key, text);
    }
  }

  QSet<QString> mappedKeys;
  for (const auto &entry : map.entries()) mappedKeys.insert(entry.second.toUpper());
  QSet<QString> fromInterchange;
  for (const auto &[itemKey, item] : items) {
    const QString name = toQString(itemKey);
    if (name.isEmpty() || mappedKeys.contains(name.toUpper())) continue;
    const QString text = toQString(item.values().toString(" "));
    if (text.isEmpty()) continue;
    bool interchange = false;
    const QString key = QMKCustomTagNames::keyOf(name, QMKCustomTagNames::Kind::APE, &interchange);
    if (!interchange && fromInterchange.contains(key)) continue;
    if (interchange) fromInterchange.insert(key);
    file.dicCustomTags().insert(key, text);
  }
}

bool sameBytes(const TagLib::ByteVector &a, const QByteArray &b) {
  return qsizetype(a.size()) == b.size() &&
         (b.isEmpty() || std::memcmp(a.data(), b.constData(), size_t(b.size())) == 0);
}

// The cover item for the picture list: the item stays as it is while it holds the first
// picture's bytes, or while the list is as empty as the reader left it (an item it could
// not show is no part of the list).
void writeCover(TagLib::APE::Tag *tag, const TagLib::String &name, const QMKArtworkList &images) {
  const auto &items = tag->itemListMap();
  const auto found = items.find(name.upper());
  const TagLib::ByteVector stored =
      found != items.end() ? found->second.binaryData() : TagLib::ByteVector();
  if (images.isEmpty()) {
    if (!stored.isEmpty() && QMKTagPictureSource::apeCover(stored, QString()).isNull()) return;
    tag->removeItem(name);
    return;
  }
  const Artwork &first = images.first();
  if (first.hasOriginalData() && sameBytes(stored, first.data())) return;
  // The APE cover holds one picture, as bare JPEG data.
  const QByteArray jpeg = first.encoded(QStringLiteral("jpg"));
  if (jpeg.isEmpty())
    tag->removeItem(name);
  else
    tag->setItem(name, TagLib::APE::Item(name, QMKTagLib::toByteVector(jpeg), true));
}

}  // namespace

void QMKAudioFile::dumpAPETagInfo(TagLib::APE::Tag *tag) {
  readAPE(*this, tag, true);
}

QMKHeldValues QMKHeldValues::ofAPE(TagLib::APE::Tag *tag) {
  QMKAudioFile scratch;
  scratch.dicReadInfo().remove(QMKField::AlbumImg);
  readAPE(scratch, tag, false);
  return {scratch.dicReadInfo(), scratch.dicCustomTags(), scratch.dicURLCustomTags()};
}

void QMKAudioFile::saveAPETagInfo(TagLib::APE::Tag *tag) {
  if (!tag) return;
  const QMKTagMapDic &map = *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::APE);
  // Items of unchanged fields, and every item no field stands for, stay as they are.
  const QMKHeldValues held = QMKHeldValues::ofAPE(tag);

  for (auto it = dicReadInfo_->constBegin(); it != dicReadInfo_->constEnd(); ++it) {
    const QString itemKey = map.value(it.key());
    if (itemKey.isEmpty()) continue;
    const TagLib::String name = toTString(itemKey);
    if (const auto *images = std::get_if<QMKArtworkList>(&it.value())) {
      if (it.key() == QMKField::AlbumImg) writeCover(tag, name, *images);
      continue;
    }
    const QString &value = std::get<QString>(it.value());
    if (held.holdsText(it.key(), value) || QMKNumberField::isUnwritable(it.key(), value)) continue;
    if (value.isEmpty())
      tag->removeItem(name);
    else
      tag->addValue(name, toTString(value), true);
  }

  for (auto it = dicCustomTags_.constBegin(); it != dicCustomTags_.constEnd(); ++it) {
    if (held.holdsCustomTag(it.key(), it.value())) continue;
    using QMKCustomTagNames::Kind;
    const TagLib::String name = toTString(QMKCustomTagNames::nativeName(it.key(), Kind::APE));
    const QString former = QMKCustomTagNames::formerName(it.key(), Kind::APE);
    if (!former.isEmpty()) tag->removeItem(toTString(former));
    if (it.value().isEmpty())
      tag->removeItem(name);
    else
      tag->addValue(name, toTString(it.value()), true);
  }
}
