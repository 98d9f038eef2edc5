// ID3v1 and ID3v2 tags into the field dictionary, custom tags, rating and version.
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/urllinkframe.h>
#include <QHash>

#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKHeldValues.h"
#include "tagmodel/QMKTagLibString.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using QMKTagLib::toQString;

namespace {

const QString kUserTextPrefix = QStringLiteral("TXXX:");
const QString kInvolvedPeopleId = QStringLiteral("TIPL");

const TagLib::ID3v2::FrameList *framesWithId(TagLib::ID3v2::Tag *tag,
                                             const TagLib::ByteVector &id) {
  const auto &map = tag->frameListMap();
  const auto it = map.find(id);
  if (it == map.end() || it->second.isEmpty()) return nullptr;
  return &it->second;
}

// Values of a TXXX frame: its text fields after the description.
QString userTextValue(const TagLib::ID3v2::UserTextIdentificationFrame *frame) {
  const TagLib::StringList fields = frame->fieldList();
  if (fields.size() < 2) return QString();
  TagLib::StringList values;
  for (auto it = std::next(fields.begin()); it != fields.end(); ++it) values.append(*it);
  return toQString(values.toString(" "));
}

// Descriptions of the TXXX frames that stand for standard fields ("CATALOGNUMBER").
QStringList mappedUserTextDescriptions(const QMKTagMapDic &map) {
  QStringList out;
  for (const auto &entry : map.entries())
    if (entry.second.startsWith(kUserTextPrefix)) out << entry.second.mid(kUserTextPrefix.size());
  return out;
}

// The ID3v2 map arranged for reading, built once (the map never changes).
struct ReadPlan {
  const QMKTagMapDic *map = nullptr;
  QHash<QByteArray, QStringList> keysById;                   // four-character frame ids
  QList<std::pair<TagLib::String, QString>> userTextFields;  // TXXX description, field key

  static const ReadPlan &shared() {
    static const ReadPlan plan = [] {
      ReadPlan p;
      p.map = QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::ID3v2);
      for (const auto &[key, nativeId] : p.map->entries()) {
        if (nativeId.startsWith(kInvolvedPeopleId)) continue;  // readID3TIPLFrame reads them
        if (nativeId.startsWith(kUserTextPrefix))
          p.userTextFields.append(
              {QMKTagLib::toTString(nativeId.mid(kUserTextPrefix.size())), key});
        else
          p.keysById[nativeId.toLatin1()].append(key);
      }
      return p;
    }();
    return plan;
  }
};

// One field from the frames the map names for it.
void readMappedFrames(QMKAudioFile &file, const QString &key,
                      const TagLib::ID3v2::FrameList &frames) {
  QMKFieldDictionary &fields = file.dicReadInfo();
  if (key == QMKField::AlbumImg) {
    QMKArtworkList images;
    int index = 0;
    for (TagLib::ID3v2::Frame *frame : frames) {
      auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
      if (picture && !picture->picture().isEmpty()) {
        const Artwork art = QMKTagPictureSource::id3Picture(picture->picture(), index);
        if (!art.isNull()) images.append(art);
      }
      ++index;
    }
    fields.insert(QMKField::AlbumImg, images);
  } else if (key == QMKField::Podcast) {
    fields.setText(key, QStringLiteral("1"));
  } else if (key == QMKField::Rating) {
    for (TagLib::ID3v2::Frame *frame : frames) {
      auto *popm = dynamic_cast<TagLib::ID3v2::PopularimeterFrame *>(frame);
      if (!popm) continue;
      file.setRatingCounter(popm->counter());
      fields.setText(key, QString::number(popm->rating()));
    }
  } else {
    QString joined = QStringLiteral("");  // present, even when every frame is empty
    for (TagLib::ID3v2::Frame *frame : frames) {
      const TagLib::String text = frame->toString();
      if (text.isEmpty()) continue;
      if (joined.isEmpty())
        joined = toQString(text);
      else
        joined += toQString(text);
    }
    fields.setText(key, joined);
  }
}

}  // namespace

void QMKAudioFile::dumpID3V1Info(TagLib::ID3v1::Tag *tag) {
  if (!tag) return;
  if (tag->isEmpty()) {
    strTagVersion_ = QStringLiteral("ID3 Unkown");
    return;
  }
  tagType_ = 1;
  const std::pair<const char *, TagLib::String> texts[] = {
      {"Title", tag->title()},     {"Artist", tag->artist()}, {"Album", tag->album()},
      {"Comment", tag->comment()}, {"Genre", tag->genre()},
  };
  for (const auto &[key, value] : texts)
    if (!value.isEmpty()) dicReadInfo_->setText(QString::fromLatin1(key), toQString(value));
  // ID3v1 stores an unset year or track as 0, which is no value: shown or saved as "0" it
  // would become junk in the tags written from it.
  if (tag->year() != 0) dicReadInfo_->setText(QStringLiteral("Date"), QString::number(tag->year()));
  if (tag->track() != 0) dicReadInfo_->setText(QMKField::Track, QString::number(tag->track()));
}

namespace {

// Everything dumpID3V2Info reads; the pictures only when asked.
void readID3v2(QMKAudioFile &file, TagLib::ID3v2::Tag *tag, bool withPictures) {
  if (!tag) return;
  file.setRatingCounter(0);
  file.setId3v2MajorVersion(tag->header()->majorVersion());
  file.setId3v2RevisionVersion(tag->header()->revisionNumber());

  // Walks the frames the tag has rather than the keys the map has: a library of thousands
  // of files is read through here.
  const ReadPlan &plan = ReadPlan::shared();
  for (const auto &[id, frames] : tag->frameListMap()) {
    if (frames.isEmpty()) continue;
    const auto keys = plan.keysById.constFind(QByteArray::fromRawData(id.data(), id.size()));
    if (keys == plan.keysById.constEnd()) continue;
    for (const QString &key : *keys)
      if (withPictures || key != QMKField::AlbumImg) readMappedFrames(file, key, frames);
  }

  // Standard fields kept in TXXX frames of a given description ("Catalog").
  if (const TagLib::ID3v2::FrameList *userTexts = framesWithId(tag, "TXXX")) {
    for (const auto &[description, key] : plan.userTextFields) {
      bool found = false;
      QString joined = QStringLiteral("");
      for (TagLib::ID3v2::Frame *frame : *userTexts) {
        auto *text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        if (!text || text->description() != description) continue;
        found = true;
        joined += userTextValue(text);
      }
      if (found) file.dicReadInfo().setText(key, joined);
    }
  }

  file.readID3TIPLFrame(tag);
  file.readID3UserCustomFrames(tag, *plan.map);
}

}  // namespace

void QMKAudioFile::dumpID3V2Info(TagLib::ID3v2::Tag *tag) {
  readID3v2(*this, tag, true);
}

QMKHeldValues QMKHeldValues::ofID3v2(TagLib::ID3v2::Tag *tag) {
  QMKAudioFile scratch;
  scratch.dicReadInfo().remove(QMKField::AlbumImg);
  readID3v2(scratch, tag, false);
  return {scratch.dicReadInfo(), scratch.dicCustomTags(), scratch.dicURLCustomTags()};
}

void QMKAudioFile::readID3TIPLFrame(TagLib::ID3v2::Tag *tag) {
  if (!tag) return;
  const TagLib::ID3v2::FrameList *frames = framesWithId(tag, "TIPL");
  if (!frames) return;
  for (TagLib::ID3v2::Frame *frame : *frames) {
    auto *list = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frame);
    if (!list) continue;
    // TagLib names the roles it knows (ARRANGER, ENGINEER, PRODUCER, DJMIXER, MIXER) and
    // rejects the whole frame when one is unknown or a person is missing.
    const TagLib::PropertyMap people = list->asProperties();
    for (const auto &[name, persons] : people)
      dicReadInfo_->setText(toQString(name), toQString(persons.toString(" ")));
  }
}

void QMKAudioFile::readID3UserCustomFrames(TagLib::ID3v2::Tag *tag, const QMKTagMapDic &tagMap) {
  dicCustomTags_.clear();
  dicURLCustomTags_.clear();
  if (!tag) return;
  const QStringList mappedDescriptions = mappedUserTextDescriptions(tagMap);

  // TagLib's map is ordered by identifier bytes, so with several frames the last one wins
  // in a stable order.
  for (const auto &[id, frames] : tag->frameListMap()) {
    if (frames.isEmpty()) continue;
    const QString frameId = QString::fromLatin1(id.data(), qsizetype(id.size()));
    if (tagMap.containsNativeId(frameId)) continue;

    if (id == "TXXX") {
      for (TagLib::ID3v2::Frame *frame : frames) {
        auto *text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
        if (!text) continue;
        const TagLib::StringList fields = text->fieldList();
        if (fields.size() < 2) continue;
        const QString description = toQString(text->description());
        if (mappedDescriptions.contains(description)) continue;  // read as a standard field
        dicCustomTags_.insert(description, toQString(fields[1]));
      }
    } else if (id == "WXXX") {
      for (TagLib::ID3v2::Frame *frame : frames) {
        auto *link = dynamic_cast<TagLib::ID3v2::UserUrlLinkFrame *>(frame);
        if (!link || link->url().isEmpty()) continue;
        const QString description = toQString(link->description());
        dicURLCustomTags_.insert(description.isEmpty() ? QMKField::URL : description,
                                 toQString(link->url()));
      }
    } else {
      for (TagLib::ID3v2::Frame *frame : frames) {
        const TagLib::String text = frame->toString();
        dicCustomTags_.insert(frameId, toQString(text));
      }
    }
  }
}
