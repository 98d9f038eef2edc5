#include "tagmodel/QMKXiphCommentFile.h"

#include <taglib/xiphcomment.h>

#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKTagMap.h"

using namespace QMKFormatSupport;

namespace {
const QMKTagMapDic &xiphMap() {
  return *QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::Xiph);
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
  for (const auto &[key, name] : map.entries()) {
    if (key == QMKField::AlbumImg) continue;
    const auto found = fields.find(toTagLatin1(name));
    if (found == fields.end() || found->second.isEmpty()) continue;
    const QString text = joined(found->second);
    if (!text.isEmpty()) dic.setText(key, text);
  }
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const QString name = fromTag(it->first);
    if (name.isEmpty() || map.containsNativeId(name) || it->second.isEmpty()) continue;
    const QString text = joined(it->second);
    if (!text.isEmpty()) dicCustomTags_.insert(name, text);
  }
}

void QMKXiphCommentFile::saveXiphComments(TagLib::Ogg::XiphComment *comment) {
  if (!comment) return;
  const QMKTagMapDic &map = xiphMap();
  const QMKFieldDictionary &dic = dicReadInfo();
  for (const auto &[key, name] : map.entries()) {
    if (key == QMKField::AlbumImg) continue;
    const QString value = dic.text(key);
    if (!value.isEmpty())
      comment->addField(toTagLatin1(name), toTagUtf8(value), true);
    else
      comment->removeFields(toTagLatin1(name));
  }
  for (auto it = dicCustomTags_.cbegin(); it != dicCustomTags_.cend(); ++it) {
    if (!it.value().isEmpty())
      comment->addField(toTagLatin1(it.key()), toTagUtf8(it.value()), true);
    else
      comment->removeFields(toTagLatin1(it.key()));
  }
}
