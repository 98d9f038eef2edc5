#include "tagmodel/QMKXiphCommentFile.h"

#include <taglib/xiphcomment.h>

#include <vector>

#include "tagmodel/QMKFormatSupport.h"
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
  const QMKTagMapDic &map = xiphMap();
  const TagLib::Ogg::FieldListMap &fields = comment->fieldListMap();
  QMKFieldDictionary &dic = dicReadInfo();
  for (const XiphField &field : xiphFields()) {
    const auto found = fields.find(field.name);
    if (found == fields.end() || found->second.isEmpty()) continue;
    const QString text = joined(found->second);
    if (!text.isEmpty()) dic.setText(field.key, text);
  }
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (it->second.isEmpty()) continue;
    const QString name = fromTag(it->first);
    if (name.isEmpty() || map.containsNativeId(name)) continue;
    const QString text = joined(it->second);
    if (!text.isEmpty()) dicCustomTags_.insert(name, text);
  }
}

void QMKXiphCommentFile::saveXiphComments(TagLib::Ogg::XiphComment *comment) {
  if (!comment) return;
  const QMKFieldDictionary &dic = dicReadInfo();
  for (const XiphField &field : xiphFields()) {
    const QString value = dic.text(field.key);
    if (!value.isEmpty())
      comment->addField(field.name, toTagUtf8(value), true);
    else
      comment->removeFields(field.name);
  }
  for (auto it = dicCustomTags_.cbegin(); it != dicCustomTags_.cend(); ++it) {
    if (!it.value().isEmpty())
      comment->addField(toTagLatin1(it.key()), toTagUtf8(it.value()), true);
    else
      comment->removeFields(toTagLatin1(it.key()));
  }
}
