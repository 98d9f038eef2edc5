/*
 * Writes one track's values into the file, sending each key type to the standard fields or to the
 * custom tags according to its table flag.
 */
#include "online/VXMBSaveToLocal.h"

#include "online/VXMBKeyTypes.h"
#include "tagmodel/QMKAudioFile.h"

namespace VXMBSaveToLocal {

int apply(QMKAudioFile &file, const QMap<int, QString> &values, const Artwork *cover) {
  int set = 0;
  for (int type = 0; type < VXMBKeyTypes::kCount; ++type) {
    const QString key = VXMBKeyTypes::fieldKey(type);
    const QString value = values.value(type);
    // Types with no field key and empty values are skipped and not counted.
    if (key.isEmpty() || value.isEmpty()) continue;
    if (VXMBKeyTypes::isCustom(type))
      file.dicCustomTags().insert(key, value);
    else
      file.dicReadInfo().setText(key, value);
    ++set;
  }
  if (cover && !cover->isNull()) file.setAlbumImg(QMKArtworkList{*cover});
  // The status is set to modified even when nothing was written.
  file.setStatus(QMKAudioFile::Modified);
  return set;
}

}  // namespace VXMBSaveToLocal
