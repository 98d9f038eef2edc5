#include "tagmodel/QMKXiphCommentFile.h"

#include <taglib/xiphcomment.h>

#include <QSet>

#include <vector>

#include "tagmodel/QMKCustomTagNames.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKHeldValues.h"
#include "tagmodel/QMKTagMap.h"

using namespace QMKFormatSupport;

namespace {

const QMKTagMapDic &xiphMap() {
  return *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::Xiph);
}

struct XiphField {
  QString key;
  TagLib::String name;
};

// The map's text fields with their names in TagLib's form, made once: every file read and
// written looks up all of them.
const std::vector<XiphField> &xiphFields() {
  static const std::vector<XiphField> fields = [] {
    std::vector<XiphField> out;
    for (const auto &[key, name] : xiphMap().entries())
      if (key != QMKField::AlbumImg) out.push_back({key, toTagLatin1(name)});
    return out;
  }();
  return fields;
}

const QString kComposer = QStringLiteral("Composer");
const TagLib::String kComposerName("COMPOSER");
const TagLib::String kPerformer("PERFORMER");

// What a comment shows: the values of its mapped fields and custom fields as the reader
// takes them, and whether the composer came from PERFORMER.
struct Shown {
  QMKFieldDictionary fields;
  QMKCustomTags custom;
  bool composerFromPerformer = false;
};

QString shownText(const TagLib::Ogg::FieldListMap &fields, const TagLib::String &name) {
  const auto found = fields.find(name);
  if (found == fields.end() || found->second.isEmpty()) return QString();
  return joined(found->second);
}

Shown shownBy(const TagLib::Ogg::XiphComment &comment) {
  Shown shown;
  const TagLib::Ogg::FieldListMap &fields = comment.fieldListMap();
  for (const XiphField &field : xiphFields()) {
    const QString text = shownText(fields, field.name);
    if (!text.isEmpty()) shown.fields.setText(field.key, text);
  }
  if (!fields.contains(kComposerName)) {
    const QString performer = shownText(fields, kPerformer);
    if (!performer.isEmpty()) {
      shown.fields.setText(kComposer, performer);
      shown.composerFromPerformer = true;
    }
  }
  const QMKTagMapDic &map = xiphMap();
  QSet<QString> fromInterchange;
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (it->second.isEmpty()) continue;
    if (shown.composerFromPerformer && it->first == kPerformer) continue;
    const QString name = fromTag(it->first);
    if (name.isEmpty() || map.containsNativeId(name)) continue;
    const QString text = joined(it->second);
    if (text.isEmpty()) continue;
    bool interchange = false;
    const QString key = QMKCustomTagNames::keyOf(name, QMKCustomTagNames::Kind::Xiph, &interchange);
    if (!interchange && fromInterchange.contains(key)) continue;
    if (interchange) fromInterchange.insert(key);
    shown.custom.insert(key, text);
  }
  return shown;
}

// An absent value and the empty text both mean "no field".
bool sameValue(const QString &a, const QString &b) {
  return a.isEmpty() ? b.isEmpty() : a == b;
}

}  // namespace

// The containers are opened by the subclasses; the comment itself has no file to read.
void QMKXiphCommentFile::dumpMediaAttribInfo(QMKError *error) {
  QMKAudioFile::dumpMediaAttribInfo(error);
}

bool QMKXiphCommentFile::saveNew(const QString &targetPath, QMKError *error) {
  return QMKAudioFile::saveNew(targetPath, error);
}

std::shared_ptr<QMKAudioFile> QMKXiphCommentFile::copy() const {
  return copyInto(std::make_shared<QMKXiphCommentFile>(CopyTag{}));
}

void QMKXiphCommentFile::dumpXiphComments(TagLib::Ogg::XiphComment *comment) {
  if (!comment) return;
  const Shown shown = shownBy(*comment);
  QMKFieldDictionary &dic = dicReadInfo();
  for (auto it = shown.fields.cbegin(); it != shown.fields.cend(); ++it)
    dic.insert(it.key(), it.value());
  for (auto it = shown.custom.cbegin(); it != shown.custom.cend(); ++it)
    dicCustomTags_.insert(it.key(), it.value());
}

void QMKXiphCommentFile::saveXiphComments(TagLib::Ogg::XiphComment *comment) {
  if (!comment) return;
  const Shown held = shownBy(*comment);
  const QMKFieldDictionary &dic = dicReadInfo();
  bool composerMoved = false;
  for (const XiphField &field : xiphFields()) {
    const QString value = dic.text(field.key);
    if (sameValue(value, held.fields.text(field.key))) continue;
    // A number that is no number would only put junk where others look for a number.
    if (QMKNumberField::isUnwritable(field.key, value)) continue;
    if (!value.isEmpty())
      comment->addField(field.name, toTagUtf8(value), true);
    else
      comment->removeFields(field.name);
    if (field.key == kComposer && held.composerFromPerformer) {
      comment->removeFields(kPerformer);
      composerMoved = true;
    }
  }
  for (auto it = dicCustomTags_.cbegin(); it != dicCustomTags_.cend(); ++it) {
    if (sameValue(it.value(), held.custom.value(it.key()))) continue;
    // A performer given where the composer was read from: the composer moves out first.
    if (held.composerFromPerformer && !composerMoved && toTagLatin1(it.key()) == kPerformer) {
      comment->addField(kComposerName, toTagUtf8(dic.text(kComposer)), true);
      composerMoved = true;
    }
    using QMKCustomTagNames::Kind;
    const TagLib::String name = toTagLatin1(QMKCustomTagNames::nativeName(it.key(), Kind::Xiph));
    const QString former = QMKCustomTagNames::formerName(it.key(), Kind::Xiph);
    if (!former.isEmpty()) comment->removeFields(toTagLatin1(former));
    if (!it.value().isEmpty())
      comment->addField(name, toTagUtf8(it.value()), true);
    else
      comment->removeFields(name);
  }
}
