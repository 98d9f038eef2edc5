/*
 * Reads a WAV file's tags into the editor's model and writes them back as an ID3v2 tag.
 * dumpMediaAttribInfo opens the file through QMKFileOpening and records its audio properties. It
 * then reads the ID3v2 tag when there is one, and the RIFF INFO chunk only otherwise, while
 * pictures stay in the file behind a QMKTagPictureSource scope. saveNew runs the base checks,
 * prepares the target through QMKID3v2ContainerSave, and hands a TagLib writer to the safe save
 * path.
 */
#include "tagmodel/QMKWAVAudioFile.h"

#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>

#include <QHash>

#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKID3v2ContainerSave.h"
#include "tagmodel/QMKMp3TagSettings.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKTagMap.h"
#include "tagmodel/QMKTagPictureSource.h"

using namespace QMKFormatSupport;

namespace {

// INFO chunk id -> field key.
const QHash<QString, QString> &fieldKeyByChunkId() {
  // The reverse table is built once, on the first call, and shared by every later call. If two map
  // keys carried the same chunk id, QHash::insert would keep the later key.
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> t;
    const QMKTagMapDic *map = QMKTagMap::sharedMap().getTagMapDicWithTagType(QMKTagMap::RiffInfo);
    for (const auto &[key, id] : map->entries()) t.insert(id, key);
    return t;
  }();
  return table;
}

}  // namespace

std::shared_ptr<QMKAudioFile> QMKWAVAudioFile::copy() const {
  return copyInto(std::make_shared<QMKWAVAudioFile>(CopyTag{}));
}

void QMKWAVAudioFile::dumpMediaAttribInfo(QMKError *error) {
  const auto stream = QMKFileOpening::openForReading(filePath_, WAV, error);
  if (!stream) return;
  // dumpAudioPropeties runs before the validity check, so it sees the file even when the check
  // then reports that it is not a WAV file.
  TagLib::RIFF::WAV::File file(stream.get(), true, TagLib::AudioProperties::Average);
  dumpAudioPropeties(&file);
  if (!file.isValid())
    return QMKReadError::fillNotThisKind(error, filePath_, QStringLiteral("a WAV file"));
  // Pictures stay in the file; they are fetched from it when shown or written.
  QMKTagPictureSource::Scope pictures(filePath_, QMKTagPictureSource::WAV);
  // When both tags exist, the INFO chunk is not read at all, and only this branch adds ID3v2 to
  // the tag type.
  if (file.hasID3v2Tag()) {
    tagType_ |= QMKTagMap::ID3v2;
    dumpID3V2Info(file.ID3v2Tag());
  } else if (file.hasInfoTag()) {
    dumpRiffInfoTag(file.InfoTag());
  }
}

void QMKWAVAudioFile::dumpRiffInfoTag(TagLib::RIFF::Info::Tag *tag) {
  if (!tag) return;
  const QHash<QString, QString> &keys = fieldKeyByChunkId();
  const TagLib::RIFF::Info::FieldListMap fields = tag->fieldListMap();
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (it->first.isEmpty() || it->second.isEmpty()) continue;
    // Chunk ids may carry NUL padding; chopping it lets a padded id match the unpadded id in the
    // table. An id made only of NULs ends empty and is skipped.
    QString id = QString::fromLatin1(it->first.data(), int(it->first.size()));
    while (id.endsWith(QChar(0))) id.chop(1);
    if (id.isEmpty()) continue;
    const QString text = fromTag(it->second);
    if (text.isEmpty()) continue;
    // Ids the RIFF INFO map knows go to their field; any other id becomes a custom tag named by
    // the id itself.
    const auto key = keys.constFind(id);
    if (key != keys.constEnd())
      dicReadInfo().setText(*key, text);
    else
      dicCustomTags_.insert(id, text);
  }
}

bool QMKWAVAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (!QMKAudioFile::saveNew(targetPath, error)) return false;
  using File = TagLib::RIFF::WAV::File;
  if (!QMKID3v2ContainerSave::prepare(*this, targetPath, &File::isSupported, error)) return false;

  // A version of 3 or 4 writes only an ID3v2 tag of that version, and StripOthers removes the INFO
  // chunk. Any other value falls back to the default save, which keeps the INFO chunk as read.
  const qint64 version = QMKMp3TagSettings::sharedSettings().ID3VersionNum();
  const bool cleared = tagsCleared_;
  TagLib::ByteVectorList apic;
  const auto writer = QMKID3v2ContainerSave::writer<File>(
      *this, targetPath, cleared, &apic, [](File &file) { return file.ID3v2Tag(); },
      [&](File &file) {
        // After a clear the INFO chunk goes too; otherwise the next read, finding no ID3v2 tag,
        // would take the old INFO fields again.
        if (cleared) file.strip(File::Info);
        if (version == 3 || version == 4)
          return file.save(File::ID3v2, TagLib::File::StripOthers,
                           version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
        return file.save();  // keeps the INFO chunk as read
      });
  // The writer fills apic with the picture bytes it wrote. The callback rebinds the album images
  // to those bytes in the file.
  return saveThroughSafeSave(targetPath, WAV, writer, error, [&] {
    rebindWrittenID3Pictures(dicReadInfo().artworkList(QMKField::AlbumImg), apic, filePath_,
                             QMKTagPictureSource::WAV);
  });
}
