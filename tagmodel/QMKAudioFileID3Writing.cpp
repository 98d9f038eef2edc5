// The field dictionary and custom tags into an ID3v2 tag (in memory; the container saves).
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <vector>

#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKHeldValues.h"
#include "tagmodel/QMKTagLibString.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using QMKTagLib::toTString;
using TagLib::String;

namespace {

// The tag's only frame of this id when it is a text frame, else null.
TagLib::ID3v2::TextIdentificationFrame *soleTextFrame(const TagLib::ID3v2::Tag *tag,
                                                      const TagLib::ByteVector &id) {
  const TagLib::ID3v2::FrameList &frames = tag->frameList(id);
  return frames.size() == 1 ? dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frames.front())
                            : nullptr;
}

// Written into popularimeter frames; never read back.
const char *const kRatingEmail = "QuillMark";
const QString kUserTextPrefix = QStringLiteral("TXXX:");
const QString kInvolvedPeopleId = QStringLiteral("TIPL");

// Removes the frames that pred accepts among those with the identifier.
template <class Pred>
void removeFramesWhere(TagLib::ID3v2::Tag *tag, const TagLib::ByteVector &id, Pred pred) {
  // Plain pointers: removal edits the tag's lists, and a copied TagLib list could own them.
  const std::vector<TagLib::ID3v2::Frame *> frames(tag->frameList(id).begin(),
                                                   tag->frameList(id).end());
  for (TagLib::ID3v2::Frame *frame : frames)
    if (pred(frame)) tag->removeFrame(frame, true);
}

void removeUserTextFrames(TagLib::ID3v2::Tag *tag, const String &description) {
  removeFramesWhere(tag, "TXXX", [&](TagLib::ID3v2::Frame *frame) {
    auto *text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame *>(frame);
    return text && text->description() == description;
  });
}

bool sameBytes(const TagLib::ByteVector &a, const QByteArray &b) {
  return qsizetype(a.size()) == b.size() &&
         (b.isEmpty() || std::memcmp(a.data(), b.constData(), size_t(b.size())) == 0);
}

// Whether the reader shows the frame's picture (it skips empty and undecodable ones).
bool isShownPicture(const TagLib::ID3v2::AttachedPictureFrame *frame, int index) {
  return !frame->picture().isEmpty() &&
         !QMKTagPictureSource::id3Picture(frame->picture(), index).isNull();
}

// The picture list into APIC frames. A picture still held by a frame keeps that frame as it
// is (type, description, MIME type, bytes); a new one gets a front-cover frame of JPEG
// bytes; a frame whose picture left the list goes. Frames the reader never showed (no or
// undecodable data) are no part of the list and stay.
void writePictures(TagLib::ID3v2::Tag *tag, const QMKArtworkList &images) {
  std::vector<TagLib::ID3v2::AttachedPictureFrame *> frames;
  for (TagLib::ID3v2::Frame *frame : tag->frameList("APIC"))
    if (auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame))
      frames.push_back(picture);
  QMultiHash<qsizetype, int> framesBySize;
  for (int j = 0; j < int(frames.size()); ++j)
    framesBySize.insert(qsizetype(frames[j]->picture().size()), j);

  std::vector<int> match(size_t(images.size()), -1);
  std::vector<bool> used(frames.size(), false);
  bool unchanged = true;
  int last = -1;
  for (int i = 0; i < images.size(); ++i) {
    const Artwork &image = images.at(i);
    const QByteArray bytes = image.hasOriginalData() ? image.data() : QByteArray();
    if (!bytes.isEmpty()) {
      int best = -1;
      for (auto it = framesBySize.constFind(bytes.size());
           it != framesBySize.constEnd() && it.key() == bytes.size(); ++it)
        if (!used[size_t(*it)] && (best < 0 || *it < best) &&
            sameBytes(frames[size_t(*it)]->picture(), bytes))
          best = *it;
      if (best >= 0) {
        match[size_t(i)] = best;
        used[size_t(best)] = true;
      }
    }
    if (match[size_t(i)] <= last) unchanged = false;  // new, or out of tag order
    last = std::max(last, match[size_t(i)]);
  }
  for (int j = 0; unchanged && j < int(frames.size()); ++j)
    if (!used[size_t(j)] && isShownPicture(frames[size_t(j)], j)) unchanged = false;
  if (unchanged) return;

  for (int j = 0; j < int(frames.size()); ++j) {
    if (used[size_t(j)])
      tag->removeFrame(frames[size_t(j)], false);  // put back below, in list order
    else if (isShownPicture(frames[size_t(j)], j))
      tag->removeFrame(frames[size_t(j)], true);
  }
  for (int i = 0; i < images.size(); ++i) {
    if (match[size_t(i)] >= 0) {
      tag->addFrame(frames[size_t(match[size_t(i)])]);
      continue;
    }
    // An unchanged JPEG keeps its exact bytes; anything else is encoded once.
    const QByteArray jpeg = images.at(i).encoded(QStringLiteral("jpg"));
    if (jpeg.isEmpty()) continue;  // an empty frame would only be junk
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setTextEncoding(String::UTF8);
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setMimeType("image/jpeg");
    frame->setDescription(String());
    frame->setPicture(QMKTagLib::toByteVector(jpeg));
    tag->addFrame(frame);
  }
}

// The frames behind fields and custom tags. Their "discard when the tag is altered" flag
// asks writers that do not know a frame to drop it; this one knows them, and writes or
// keeps their values, so the flag must not take them out of the tag.
bool isKnownFrameId(const TagLib::ByteVector &id) {
  static const QSet<QByteArray> ids = [] {
    QSet<QByteArray> out{"TXXX", "WXXX", "TIPL"};
    const QMKTagMapDic *map = QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::ID3v2);
    for (const auto &entry : map->entries())
      if (entry.second.size() == 4) out.insert(entry.second.toLatin1());
    return out;
  }();
  return ids.contains(QByteArray::fromRawData(id.data(), qsizetype(id.size())));
}

// TagLib keeps a frame's status flags to itself (the header is for its subclasses); naming
// the accessor through a subclass reaches it without making one.
struct FrameFlags : TagLib::ID3v2::Frame {
  // Clears the flag and says whether it was set.
  static bool clearDiscardWhenAltered(TagLib::ID3v2::Frame *frame) {
    Header *header = (frame->*&FrameFlags::header)();
    if (!header->tagAlterPreservation()) return false;
    header->setTagAlterPreservation(false);
    return true;
  }
};

void keepKnownFrames(TagLib::ID3v2::Tag *tag) {
  for (TagLib::ID3v2::Frame *frame : tag->frameList())
    if (isKnownFrameId(frame->frameID())) FrameFlags::clearDiscardWhenAltered(frame);
}

// Frames of one kind by description, the first of each, made on first use: looking each
// custom tag up in the whole tag would make a save quadratic in the number of frames.
template <class FrameType>
class FramesByDescription {
 public:
  FramesByDescription(TagLib::ID3v2::Tag *tag, const char *id) : tag_(tag), id_(id) {}
  FrameType *find(const QString &description) {
    if (!built_) {
      built_ = true;
      for (TagLib::ID3v2::Frame *frame : tag_->frameList(id_))
        if (auto *typed = dynamic_cast<FrameType *>(frame))
          index_.insert(QMKTagLib::toQString(typed->description()), typed);  // keeps first
    }
    return index_.value(description);
  }
  void add(const QString &description, FrameType *frame) {
    tag_->addFrame(frame);
    if (built_) index_.insert(description, frame);
  }
  void remove(const QString &description, FrameType *frame) {
    index_.remove(description);
    tag_->removeFrame(frame, true);
  }

 private:
  TagLib::ID3v2::Tag *tag_;
  const char *id_;
  bool built_ = false;
  QHash<QString, FrameType *> index_;
};

void writeCustomTags(TagLib::ID3v2::Tag *tag, const QMKCustomTags &tags,
                     const QMKHeldValues &held) {
  FramesByDescription<TagLib::ID3v2::UserTextIdentificationFrame> frames(tag, "TXXX");
  for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
    if (held.holdsCustomTag(it.key(), it.value())) continue;
    auto *frame = frames.find(it.key());
    if (it.value().isEmpty()) {
      if (frame) frames.remove(it.key(), frame);
      continue;
    }
    if (!frame) {
      frame = new TagLib::ID3v2::UserTextIdentificationFrame(String::UTF8);
      frame->setDescription(toTString(it.key()));
      frames.add(it.key(), frame);
    }
    frame->setText(toTString(it.value()));
  }
}

void writeURLCustomTags(TagLib::ID3v2::Tag *tag, const QMKCustomTags &tags,
                        const QMKHeldValues &held) {
  FramesByDescription<TagLib::ID3v2::UserUrlLinkFrame> frames(tag, "WXXX");
  for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
    if (held.holdsURLCustomTag(it.key(), it.value())) continue;
    QString description = it.key();
    auto *frame = frames.find(description);
    // A link without a description is read as "URL"; write it back to the same frame.
    if (!frame && it.key() == QMKField::URL) {
      frame = frames.find(QString());
      if (frame) description = QString();
    }
    if (it.value().isEmpty()) {
      if (frame) frames.remove(description, frame);
      continue;
    }
    if (!frame) {
      frame = new TagLib::ID3v2::UserUrlLinkFrame(String::UTF8);
      frame->setDescription(toTString(it.key()));
      frames.add(it.key(), frame);
    }
    frame->setUrl(toTString(it.value()));
  }
}

}  // namespace

void QMKAudioFile::saveID3V2Info(TagLib::ID3v2::Tag *tag) {
  if (!tag) return;
  // Every frame made here is made UTF-8 by name. The frame factory's default encoding is
  // not set for that: once set, it re-encodes every text frame TagLib parses afterwards, in
  // any file of the process, so kept frames would not stay as they were.
  const QMKTagMapDic &map = *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::ID3v2);
  // Read once, before any writer changes the tag.
  const QMKHeldValues held = QMKHeldValues::ofID3v2(tag);
  writeFormedTags(tag, map, held);
  writeCustomTags(tag, dicCustomTags_, held);
  writeURLCustomTags(tag, dicURLCustomTags_, held);
  keepKnownFrames(tag);
}

void QMKAudioFile::saveFormedTags(TagLib::ID3v2::Tag *tag, const QMKTagMapDic &mapDic) {
  if (!tag) return;
  writeFormedTags(tag, mapDic, QMKHeldValues::ofID3v2(tag));
  keepKnownFrames(tag);
}

void QMKAudioFile::writeFormedTags(TagLib::ID3v2::Tag *tag, const QMKTagMapDic &mapDic,
                                   const QMKHeldValues &held) {
  bool peopleChanged = false;

  for (auto it = dicReadInfo_->constBegin(); it != dicReadInfo_->constEnd(); ++it) {
    const QString &key = it.key();
    const QString nativeId = mapDic.value(key);
    if (nativeId.isEmpty()) continue;
    const TagLib::ByteVector id = QMKTagLib::latin1Id(nativeId);

    if (const auto *images = std::get_if<QMKArtworkList>(&it.value())) {
      if (key == QMKField::AlbumImg) writePictures(tag, *images);
      continue;
    }
    const QString &value = std::get<QString>(it.value());
    // An unchanged field keeps its frames exactly; a number field that holds no number
    // leaves them too rather than writing 0.
    if (held.holdsText(key, value) || QMKNumberField::isUnwritable(key, value)) continue;

    if (nativeId.startsWith(kUserTextPrefix)) {
      // A standard field kept in a TXXX frame of that description ("Catalog").
      const String description = toTString(nativeId.mid(kUserTextPrefix.size()));
      removeUserTextFrames(tag, description);
      if (!value.isEmpty())
        tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(
            description, TagLib::StringList(toTString(value)), String::UTF8));
      continue;
    }
    if (nativeId.startsWith(kInvolvedPeopleId)) {
      peopleChanged = true;  // the list is rebuilt whole after the walk
      continue;
    }
    if (value.isEmpty()) {
      tag->removeFrames(id);
      continue;
    }

    if (key == QMKField::AlbumImg) {
      continue;  // a non-empty text is not a picture list
    } else if (key == QMKField::Comment) {
      tag->removeFrames("COMM");
      auto *frame = new TagLib::ID3v2::CommentsFrame(String::UTF8);
      frame->setLanguage("eng");
      frame->setDescription(String());
      frame->setText(toTString(value));
      tag->addFrame(frame);
    } else if (key == QMKField::LRC) {
      tag->removeFrames("USLT");
      auto *frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(String::UTF8);
      frame->setText(toTString(value));
      tag->addFrame(frame);
    } else if (key == QMKField::Rating) {
      tag->removeFrames("POPM");
      const int rating = value.trimmed().toInt();
      if (rating > 0) {
        auto *frame = new TagLib::ID3v2::PopularimeterFrame;
        frame->setEmail(kRatingEmail);
        frame->setRating(std::min(rating, 255));  // one byte on disk
        if (ratingCounter_ != 0) frame->setCounter(static_cast<unsigned int>(ratingCounter_));
        tag->addFrame(frame);
      }
    } else if (nativeId.startsWith(QLatin1Char('W')) && id != "WFED") {
      // (The podcast feed frame WFED is a text frame despite its name; TagLib reads it as
      // one, so it is written as one below.)
      tag->removeFrames(id);
      auto *frame = new TagLib::ID3v2::UrlLinkFrame(id);
      frame->setUrl(toTString(value));
      tag->addFrame(frame);
    } else if (id.size() == 4) {
      // A frame of its own is changed where it stands: the rest of the tag then renders as
      // before.
      if (auto *text = soleTextFrame(tag, id)) {
        text->setTextEncoding(String::UTF8);
        text->setText(toTString(value));  // whole: no splitting at separators
        continue;
      }
      tag->removeFrames(id);
      auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, String::UTF8);
      frame->setText(toTString(value));  // whole: no splitting at separators
      tag->addFrame(frame);
    }
  }

  if (!peopleChanged) return;
  // The list is rebuilt with the changed roles; every other entry (roles the dictionary
  // lacks or left unchanged, roles this system has no field for) keeps its text as stored.
  QMap<QString, QString> involvedPeople;  // role -> person text, in role order
  for (TagLib::ID3v2::Frame *frame : tag->frameList("TIPL")) {
    auto *list = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frame);
    const TagLib::StringList fields = list ? list->fieldList() : TagLib::StringList();
    for (auto field = fields.begin(); field != fields.end(); ++field) {
      const QString role = QMKTagLib::toQString(*field);
      if (++field == fields.end()) break;
      if (!involvedPeople.contains(role)) involvedPeople.insert(role, QMKTagLib::toQString(*field));
    }
  }
  for (const auto &[key, nativeId] : mapDic.entries()) {
    const QStringList parts = nativeId.split(QLatin1Char(':'));
    if (!nativeId.startsWith(kInvolvedPeopleId) || parts.size() < 2) continue;
    const QString role = parts.last();
    if (!dicReadInfo_->hasText(key) || held.holdsText(key, dicReadInfo_->text(key))) {
      if (!involvedPeople.contains(role) && !held.fields.text(key).isEmpty())
        involvedPeople.insert(role, held.fields.text(key));
      continue;
    }
    const QString value = dicReadInfo_->text(key);
    if (value.isEmpty())
      involvedPeople.remove(role);
    else
      involvedPeople.insert(role, value);
  }
  tag->removeFrames("TIPL");
  if (!involvedPeople.isEmpty()) {
    TagLib::StringList fields;
    for (auto it = involvedPeople.constBegin(); it != involvedPeople.constEnd(); ++it) {
      fields.append(toTString(it.key()));
      fields.append(toTString(it.value()));
    }
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame("TIPL", String::UTF8);
    frame->setText(fields);
    tag->addFrame(frame);
  }
}

void QMKAudioFile::saveCustomTags(TagLib::ID3v2::Tag *tag, const QMKTagMapDic &) {
  if (!tag) return;
  writeCustomTags(tag, dicCustomTags_, QMKHeldValues::ofID3v2(tag));
  keepKnownFrames(tag);
}

void QMKAudioFile::saveURLCustomTags(TagLib::ID3v2::Tag *tag) {
  if (!tag) return;
  writeURLCustomTags(tag, dicURLCustomTags_, QMKHeldValues::ofID3v2(tag));
  keepKnownFrames(tag);
}
