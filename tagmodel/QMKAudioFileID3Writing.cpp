// The field dictionary and custom tags into an ID3v2 tag (in memory; the container saves).
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/urllinkframe.h>
#include <QMap>
#include <cstring>
#include <vector>

#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKTagLibString.h"
#include "tagmodel/QMKTagMap.h"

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

// Whether the frame is a UTF-8 text frame holding value whole.
bool holdsText(const TagLib::ID3v2::TextIdentificationFrame *text, const QString &value) {
  return text->textEncoding() == String::UTF8 && text->fieldList().size() == 1 &&
         QMKTagLib::toQString(text->fieldList().front()) == value;
}

// Whether the tag's sole comment or lyrics frame is the one a save writes for value (UTF-8,
// no description, that language): kept as it stands, it renders the same bytes.
template <class TextFrame>
bool holdsWrittenText(const TagLib::ID3v2::Tag *tag, const TagLib::ByteVector &id,
                      const TagLib::ByteVector &language, const QString &value) {
  const TagLib::ID3v2::FrameList &frames = tag->frameList(id);
  const auto *frame =
      frames.size() == 1 ? dynamic_cast<const TextFrame *>(frames.front()) : nullptr;
  return frame && frame->textEncoding() == String::UTF8 && frame->language() == language &&
         frame->description().isEmpty() && QMKTagLib::toQString(frame->text()) == value;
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

bool hasPicture(TagLib::ID3v2::Frame *frame) {
  auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
  return picture && !picture->picture().isEmpty();
}

// Whether the frame is the one writePictures would make for these bytes.
bool isWrittenPicture(const TagLib::ID3v2::Frame *frame, const QByteArray &bytes) {
  const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame);
  if (!picture || picture->textEncoding() != String::UTF8 ||
      picture->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover ||
      picture->mimeType() != "image/jpg" || !picture->description().isEmpty())
    return false;
  const TagLib::ByteVector data = picture->picture();
  return qsizetype(data.size()) == bytes.size() &&
         std::memcmp(data.data(), bytes.constData(), size_t(bytes.size())) == 0;
}

void writePictures(TagLib::ID3v2::Tag *tag, const QMKArtworkList &images) {
  // Pictures saved before stay as they are: re-making them would copy every picture.
  TagLib::ID3v2::FrameList kept;
  for (TagLib::ID3v2::Frame *frame : tag->frameList("APIC"))
    if (hasPicture(frame)) kept.append(frame);
  if (int(kept.size()) == images.size()) {
    bool same = true;
    auto frame = kept.begin();
    for (const Artwork &image : images) {
      if (!same) break;
      same = isWrittenPicture(*frame++, image.encoded(QStringLiteral("jpg")));
    }
    if (same) return;
  }
  // Frames without picture data are left alone: they carry nothing this system shows.
  removeFramesWhere(tag, "APIC", hasPicture);
  for (const Artwork &image : images) {
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setTextEncoding(String::UTF8);
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setMimeType("image/jpg");
    frame->setDescription(String());
    // An unchanged JPEG keeps its exact bytes; anything else is encoded once.
    frame->setPicture(QMKTagLib::toByteVector(image.encoded(QStringLiteral("jpg"))));
    tag->addFrame(frame);
  }
}

}  // namespace

void QMKAudioFile::saveID3V2Info(TagLib::ID3v2::Tag *tag) {
  if (!tag) return;
  TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(String::UTF8);
  const QMKTagMapDic &map = *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::ID3v2);
  saveFormedTags(tag, map);
  saveCustomTags(tag, map);
  saveURLCustomTags(tag);
}

void QMKAudioFile::saveFormedTags(TagLib::ID3v2::Tag *tag, const QMKTagMapDic &mapDic) {
  if (!tag) return;
  QMap<QString, QString> involvedPeople;  // role -> person text, in role order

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
      // The list is rebuilt whole after the walk; empty roles are simply not added.
      const QStringList parts = nativeId.split(QLatin1Char(':'));
      if (parts.size() > 1 && !value.isEmpty()) involvedPeople.insert(parts.last(), value);
      continue;
    }
    if (value.isEmpty()) {
      tag->removeFrames(id);
      continue;
    }

    if (key == QMKField::AlbumImg) {
      continue;  // a non-empty text is not a picture list
    } else if (key == QMKField::Comment) {
      if (holdsWrittenText<TagLib::ID3v2::CommentsFrame>(tag, "COMM", "eng", value)) continue;
      tag->removeFrames("COMM");
      auto *frame = new TagLib::ID3v2::CommentsFrame(String::UTF8);
      frame->setLanguage("eng");
      frame->setDescription(String());
      frame->setText(toTString(value));
      tag->addFrame(frame);
    } else if (key == QMKField::LRC) {
      // A lyrics frame made without a language is written with "XXX".
      if (holdsWrittenText<TagLib::ID3v2::UnsynchronizedLyricsFrame>(tag, "USLT", "XXX", value))
        continue;
      tag->removeFrames("USLT");
      auto *frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(String::UTF8);
      frame->setText(toTString(value));
      tag->addFrame(frame);
    } else if (key == QMKField::Rating) {
      tag->removeFrames("POPM");
      const int rating = value.toInt();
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
      // A frame of its own is kept, and changed where it stands: the rest of the tag then
      // renders as before and a save writes the changed bytes alone.
      if (auto *text = soleTextFrame(tag, id)) {
        if (!holdsText(text, value)) {
          text->setTextEncoding(String::UTF8);
          text->setText(toTString(value));  // whole: no splitting at separators
        }
        continue;
      }
      tag->removeFrames(id);
      auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, String::UTF8);
      frame->setText(toTString(value));  // whole: no splitting at separators
      tag->addFrame(frame);
    }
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
  for (auto it = dicCustomTags_.constBegin(); it != dicCustomTags_.constEnd(); ++it) {
    const String description = toTString(it.key());
    auto *frame = TagLib::ID3v2::UserTextIdentificationFrame::find(tag, description);
    if (it.value().isEmpty()) {
      if (frame) tag->removeFrame(frame, true);
      continue;
    }
    if (!frame) {
      frame = new TagLib::ID3v2::UserTextIdentificationFrame(String::UTF8);
      frame->setDescription(description);
      tag->addFrame(frame);
    }
    frame->setText(toTString(it.value()));
  }
}

void QMKAudioFile::saveURLCustomTags(TagLib::ID3v2::Tag *tag) {
  if (!tag) return;
  for (auto it = dicURLCustomTags_.constBegin(); it != dicURLCustomTags_.constEnd(); ++it) {
    const String description = toTString(it.key());
    auto *frame = TagLib::ID3v2::UserUrlLinkFrame::find(tag, description);
    // A link without a description is read as "URL"; write it back to the same frame.
    if (!frame && it.key() == QMKField::URL)
      frame = TagLib::ID3v2::UserUrlLinkFrame::find(tag, String());
    if (it.value().isEmpty()) {
      if (frame) tag->removeFrame(frame, true);
      continue;
    }
    if (!frame) {
      frame = new TagLib::ID3v2::UserUrlLinkFrame(String::UTF8);
      frame->setDescription(description);
      tag->addFrame(frame);
    }
    frame->setUrl(toTString(it.value()));
  }
}
