/*
 * Reads and writes the item list of MP4/M4A files through TagLib. A table built once pairs each
 * field of the MP4 tag map with its item name and a kind that picks the conversion. readItems uses
 * that table to fill the field dictionary and the custom tags, and saveMP4Tag walks the dictionary
 * back into a TagLib tag, skipping fields whose value the tag already holds. saveNew first checks
 * that the target has a movie atom. Its writer then takes cover bytes from the current parse,
 * optionally empties the tag, writes it and saves, and on success the picture list is rebound to
 * the covers just written. writeCovers decides whether the "covr" item has to be rebuilt at all.
 */
#include "tagmodel/QMKM4AAudioFile.h"

#include <fcntl.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>
#include <taglib/tbytevectorlist.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

#include "tagmodel/QMKCustomTagNames.h"
#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKHeldValues.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKTagLibString.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace QMKFormatSupport;

namespace {

const QString kRating = QStringLiteral("Rating");
const QString kBPM = QStringLiteral("BPM");
const QString kCompilation = QStringLiteral("PartOfCompilation");

// Dereferenced without a check, so this relies on the shared map always having an MP4 table.
const QMKTagMapDic &mp4Map() {
  return *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::MP4);
}

// Both are stored as an integer pair and shown as "number/total".
bool isNumberPair(const QString &key) {
  return key == QMKField::Track || key == QMKField::DiscNumber;
}
bool isBoolean(const QString &key) {
  return key == QMKField::Podcast || key == kCompilation;
}
bool isInteger(const QString &key) {
  return key == kRating || key == kBPM;
}

// Item names are handled in Latin-1, the same as the names built in mp4Items.
const TagLib::String kCoverItem("covr", TagLib::String::Latin1);

// Picks the conversion in readItems only; saveMP4Tag decides by the key predicates and the "rtng"
// name instead.
enum class ItemKind { Text, NumberPair, Boolean, Integer, RatingByte, Covers };

struct Mp4Item {
  QString key;
  TagLib::String name;
  ItemKind kind;
};

// The map's items with their names in TagLib's form and their kinds, made once: every file
// read looks up all of them.
const std::vector<Mp4Item> &mp4Items() {
  // Built on the first call and kept, so later changes to the shared map are not seen here.
  static const std::vector<Mp4Item> items = [] {
    std::vector<Mp4Item> out;
    for (const auto &[key, name] : mp4Map().entries()) {
      ItemKind kind = ItemKind::Text;
      // The first matching test gives the kind and Text is the fallback; an integer key is
      // RatingByte only when its item name is "rtng", so a Rating mapped to any other name reads
      // as a plain integer.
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
  QFile file;
  // The descriptor is handed to QFile with AutoCloseHandle; only when QFile refuses it is it
  // closed by hand.
  const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  const qint64 length = file.size();
  qint64 pos = 0;
  // Each top-level box begins with a 4-byte big-endian size and a 4-byte type. For example, "00 00
  // 00 20" followed by "ftyp" gives size 32, so the next header is read at pos + 32.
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
    // A size below 8 cannot hold its own header and would leave pos where it is, looping forever;
    // the file is taken as damaged.
    if (size < 8) return false;
    // The type is tested before the bounds check, so a truncated moov box still counts as present.
    if (header.mid(4, 4) == "moov") return true;
    if (size > quint64(length - pos)) return false;
    pos += qint64(size);
  }
  return false;
}

// Only JPEG and PNG get a specific type; every other TagLib cover format gets the bare "image".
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

// The items of the map as a file shows them, and every other item with text as a custom
// tag; the covers only when asked.
void readItems(QMKAudioFile &file, const TagLib::MP4::ItemMap &items, bool withCovers) {
  QMKFieldDictionary &dic = file.dicReadInfo();
  // Looked up in the map itself: Tag::item() would add an empty item for every absent name.
  for (const Mp4Item &entry : mp4Items()) {
    const auto found = items.find(entry.name);
    // An absent or invalid item leaves whatever the dictionary already holds for that key.
    if (found == items.end() || !found->second.isValid()) continue;
    const TagLib::MP4::Item &item = found->second;
    switch (entry.kind) {
      case ItemKind::NumberPair: {
        // Track 3 of 12 becomes "3/12", and a track with no total becomes "3/0".
        const TagLib::MP4::Item::IntPair pair = item.toIntPair();
        dic.setText(entry.key,
                    QString::number(pair.first) + QLatin1Char('/') + QString::number(pair.second));
        break;
      }
      case ItemKind::Covers: {
        if (!withCovers) break;
        QMKArtworkList images;
        const TagLib::MP4::CoverArtList covers = item.toCoverArtList();
        // The index counts every cover, including rejected ones, so it is the cover's position in
        // the item; isShownCover and writeCovers use the same indexing.
        int index = 0;
        for (const TagLib::MP4::CoverArt &cover : covers) {
          const Artwork art = QMKTagPictureSource::mp4Cover(cover.data(), index++);
          if (art.isNull()) continue;
          // Set for each shown cover, so the format of the last decodable cover is the one kept.
          file.setStrMineType(mimeTypeOf(cover.format()));
          images.append(art);
        }
        // When no cover decodes, the album image is left as it was.
        if (!images.isEmpty()) file.setAlbumImg(images);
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
        // Empty text sets nothing, so an item with no strings does not overwrite an earlier value.
        if (!text.isEmpty()) dic.setText(entry.key, text);
        break;
      }
    }
  }

  const QMKTagMapDic &map = mp4Map();
  // Custom tags are rebuilt on every read, so items removed from the file do not linger.
  file.dicCustomTags().clear();
  for (auto it = items.begin(); it != items.end(); ++it) {
    const QString name = fromTag(it->first);
    // Names the map knows were handled above, or skipped on purpose, such as covers when
    // withCovers is false, so they never become custom tags. Items without text give empty text
    // and are dropped at the next test.
    if (name.isEmpty() || map.containsNativeId(name)) continue;
    const QString text = joined(it->second.toStringList());
    if (!text.isEmpty())
      file.dicCustomTags().insert(QMKCustomTagNames::keyOf(name, QMKCustomTagNames::Kind::MP4),
                                  text);
  }
}

bool sameBytes(const TagLib::ByteVector &a, const QByteArray &b) {
  // Two empty buffers compare equal without calling memcmp on data that may be null.
  return qsizetype(a.size()) == b.size() &&
         (b.isEmpty() || std::memcmp(a.data(), b.constData(), size_t(b.size())) == 0);
}

bool isShownCover(const TagLib::MP4::CoverArt &cover, int index) {
  // The same test the reader uses when it decides whether to show a cover at that position.
  return !QMKTagPictureSource::mp4Cover(cover.data(), index).isNull();
}

// The picture list into the "covr" item. A picture still held by a cover keeps it as it is
// (format and bytes); a new one becomes a JPEG cover; a cover whose picture left the list
// goes, while covers the reader never showed (undecodable) stay. The bytes each picture is
// stored as go to stored (empty: not stored). Returns whether the item changed.
bool writeCovers(TagLib::MP4::Tag *tag, const QMKArtworkList &images, QList<QByteArray> *stored) {
  TagLib::MP4::CoverArtList covers;
  const auto found = tag->itemMap().find(kCoverItem);
  if (found != tag->itemMap().end()) covers = found->second.toCoverArtList();
  std::vector<TagLib::MP4::CoverArt> old(covers.begin(), covers.end());

  // match[i] is the index of the old cover whose bytes equal picture i, or -1 when there is none.
  std::vector<int> match(size_t(images.size()), -1);
  std::vector<bool> used(old.size(), false);
  bool unchanged = true;
  int last = -1;
  stored->clear();
  for (int i = 0; i < images.size(); ++i) {
    const Artwork &image = images.at(i);
    // Only pictures that still carry their original data can match; edited or new ones stay -1 and
    // are encoded below.
    const QByteArray bytes = image.hasOriginalData() ? image.data() : QByteArray();
    // Each old cover matches at most once, and the first unused match wins, so two identical
    // pictures pair with two identical covers in order.
    for (int j = 0; !bytes.isEmpty() && j < int(old.size()); ++j) {
      if (used[size_t(j)] || !sameBytes(old[size_t(j)].data(), bytes)) continue;
      match[size_t(i)] = j;
      used[size_t(j)] = true;
      break;
    }
    // The item stays unchanged only while matches strictly rise. Matches 0, 2 keep the order, and
    // the skipped cover 1 is judged below; 2, 0 is a reorder; any -1 fails, because last starts at
    // -1.
    if (match[size_t(i)] <= last) unchanged = false;
    last = std::max(last, match[size_t(i)]);
  }
  // An unused cover counts only if it was shown: a hidden, undecodable cover left unmatched does
  // not force a rewrite.
  for (int j = 0; unchanged && j < int(old.size()); ++j)
    if (!used[size_t(j)] && isShownCover(old[size_t(j)], j)) unchanged = false;
  if (unchanged) {
    // Without a rewrite, each picture's own data is reported as stored, one entry per picture.
    for (int i = 0; i < images.size(); ++i) stored->append(images.at(i).data());
    return false;
  }

  TagLib::MP4::CoverArtList out;
  // Hidden covers are put first, then the pictures in list order, so a rewrite moves hidden covers
  // to the front.
  for (int j = 0; j < int(old.size()); ++j)
    if (!used[size_t(j)] && !isShownCover(old[size_t(j)], j)) out.append(old[size_t(j)]);
  for (int i = 0; i < images.size(); ++i) {
    if (match[size_t(i)] >= 0) {
      const TagLib::MP4::CoverArt &cover = old[size_t(match[size_t(i)])];
      out.append(cover);
      // A matched picture is reported with the file's own bytes for that cover.
      stored->append(toBytes(cover.data()));
      continue;
    }
    // An unchanged JPEG keeps its exact bytes; anything else is encoded once.
    const QByteArray jpeg = QMKAudioFile::image(images.at(i), QStringLiteral("jpg"));
    // The entry is appended even when empty, so stored stays aligned with images; an encoding that
    // fails drops the picture from the item.
    stored->append(jpeg);
    if (!jpeg.isEmpty())
      out.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, QMKTagLib::toByteVector(jpeg)));
  }
  // The item is replaced as a whole, and an empty list leaves no "covr" item at all.
  if (tag->contains(kCoverItem)) tag->removeItem(kCoverItem);
  if (!out.isEmpty()) tag->setItem(kCoverItem, TagLib::MP4::Item(out));
  return true;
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
  // A parsed file without an MP4 tag gets error -1000, even if TagLib gives a tag object.
  if (!tag || !file.hasMP4Tag()) {
    QMKError::fill(error, QStringLiteral("can not dump m4a tag info tag!"), -1000,
                   QStringLiteral("The file holds no MP4 metadata."));
    return;
  }
  // Set only once a tag is found, so a failed read leaves the tag type as it was.
  tagType_ = QMKTagMap::MP4;

  // Covers stay in the file; only format, size and position are kept.
  QMKTagPictureSource::Scope scope(filePath_, QMKTagPictureSource::MP4);
  // Runs while the picture scope is alive, so covers are read with it in effect.
  readItems(*this, tag->itemMap(), true);
}

void QMKM4AAudioFile::saveMP4Tag(TagLib::MP4::Tag *tag) {
  // The stored bytes are not needed by this overload and are discarded.
  QList<QByteArray> stored;
  saveMP4Tag(tag, &stored);
}

void QMKM4AAudioFile::saveMP4Tag(TagLib::MP4::Tag *tag, QList<QByteArray> *storedCovers) {
  if (!tag) return;
  const QMKTagMapDic &map = mp4Map();
  const QMKFieldDictionary &dic = dicReadInfo();
  // Items of unchanged fields, and every item no field stands for, stay as they are.
  const QMKHeldValues held = QMKHeldValues::ofMP4(tag);
  for (auto it = dic.cbegin(); it != dic.cend(); ++it) {
    const QString &key = it.key();
    const QString name = map.value(key);
    // Fields with no MP4 item name are never written.
    if (name.isEmpty()) continue;
    const TagLib::String item = toTagLatin1(name);

    if (key == QMKField::AlbumImg) {
      // A value that is not a picture list writes nothing to "covr"; whether writeCovers changed
      // the item is ignored.
      if (const QMKArtworkList *images = std::get_if<QMKArtworkList>(&it.value()))
        writeCovers(tag, *images, storedCovers);
      continue;
    }

    // A value that is not text counts as empty.
    const QString *text = std::get_if<QString>(&it.value());
    const QString value = text ? *text : QString();
    if (held.holdsText(key, value) || QMKNumberField::isUnwritable(key, value)) continue;
    if (isBoolean(key)) {
      // Booleans are handled before the empty test, so an empty flag still writes an item instead
      // of removing it.
      tag->setItem(item, TagLib::MP4::Item(boolValue(value)));
      continue;
    }
    // An empty field, numbers included, leaves no item: an empty BPM is no tempo of 0.
    if (value.isEmpty()) {
      if (tag->contains(item)) tag->removeItem(item);
      continue;
    }
    if (isNumberPair(key)) {
      // "3/12" writes the pair (3, 12) and "3" writes (3, 0); a value with more than one slash,
      // such as "1/2/3", writes nothing and keeps the old item.
      const QStringList parts = value.split(QLatin1Char('/'));
      if (parts.size() == 1)
        tag->setItem(item, TagLib::MP4::Item(intValue(parts[0]), 0));
      else if (parts.size() == 2)
        tag->setItem(item, TagLib::MP4::Item(intValue(parts[0]), intValue(parts[1])));
    } else if (isInteger(key)) {
      const int number = intValue(value);
      // Clamped to the one byte that rtng holds: 300 is stored as 255, and -5 as 0.
      if (name == QLatin1String("rtng"))
        tag->setItem(item,
                     TagLib::MP4::Item(static_cast<unsigned char>(std::clamp(number, 0, 255))));
      else
        tag->setItem(item, TagLib::MP4::Item(number));
    } else {
      // The whole value is written as one string, even when it was joined from several strings on
      // reading.
      tag->setItem(item, TagLib::MP4::Item(TagLib::StringList(toTagUtf8(value))));
    }
  }

  for (auto it = dicCustomTags_.cbegin(); it != dicCustomTags_.cend(); ++it) {
    if (held.holdsCustomTag(it.key(), it.value())) continue;
    const TagLib::String item =
        toTagLatin1(QMKCustomTagNames::nativeName(it.key(), QMKCustomTagNames::Kind::MP4));
    // An empty custom value removes its item instead of writing an empty one.
    if (!it.value().isEmpty())
      tag->setItem(item, TagLib::MP4::Item(TagLib::StringList(toTagUtf8(it.value()))));
    else if (tag->contains(item))
      tag->removeItem(item);
  }
}

QMKHeldValues QMKHeldValues::ofMP4(TagLib::MP4::Tag *tag) {
  // A scratch file gives the dictionary a fresh read of tag would produce. Its AlbumImg entry is
  // removed and covers are not read, so held values never include pictures.
  QMKAudioFile scratch;
  scratch.dicReadInfo().remove(QMKField::AlbumImg);
  // A null tag gives the held values of an empty scratch file.
  if (tag) readItems(scratch, tag->itemMap(), false);
  return {scratch.dicReadInfo(), scratch.dicCustomTags(), scratch.dicURLCustomTags()};
}

bool QMKM4AAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;
  if (!QMKCustomTagNames::checkStorable(*this, QMKCustomTagNames::Kind::MP4, error)) return false;
  // A cheap header walk of the target, done before the safe save starts.
  if (!hasMovieAtom(targetPath)) return noTag(targetPath, error);

  // Null when AlbumImg is not a picture list; hasList then skips rebinding after the save.
  const QMKArtworkList *listed = dicReadInfo().artworkList(QMKField::AlbumImg);
  const bool hasList = listed != nullptr;
  const QMKArtworkList images = hasList ? *listed : QMKArtworkList();
  QList<QByteArray> stored;
  // Copied before the writer runs, so the writer sees the flag as it was at the start of the save.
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
      // A picture whose bytes cannot be had stops the save before the tag is touched.
      if (!fetchPictureBytes(images, writerError)) return false;
    }
    // The tag is emptied before saveMP4Tag takes its held values, so every non-empty field is then
    // written anew.
    if (cleared) {
      // Names first: removing while walking the (shared) map would invalidate it.
      std::vector<TagLib::String> names;
      for (const auto &item : tag->itemMap()) names.push_back(item.first);
      for (const TagLib::String &name : names) tag->removeItem(name);
    }
    saveMP4Tag(tag, &stored);
    // The writer's result is the result of TagLib's save.
    return file.save();
  };
  // stored is filled by the writer's saveMP4Tag call and is used here, in list order, to tie each
  // picture to the bytes it was stored as.
  return saveThroughSafeSave(targetPath, MP4, writer, error, [&] {
    // The covers on disk are now the ones just written.
    if (hasList)
      setAlbumImg(
          rebindStoredPictures(images, stored, filePath_, &QMKTagPictureSource::writtenMp4Cover));
  });
}

bool QMKM4AAudioFile::noTag(const QString &targetPath, QMKError *error) {
  // Also records the save failure on this file through reportSaveFailure, and names only the file
  // name, not the full path.
  reportSaveFailure(*this, error, QStringLiteral("unable mp4 tag!"), -1001,
                    QStringLiteral("\u201C%1\u201D holds no MP4 metadata that can be written.")
                        .arg(QFileInfo(targetPath).fileName()));
  // Always false, so callers can return it directly.
  return false;
}

std::shared_ptr<QMKAudioFile> QMKM4AAudioFile::copy() const {
  return copyInto(std::make_shared<QMKM4AAudioFile>(CopyTag{}));
}
