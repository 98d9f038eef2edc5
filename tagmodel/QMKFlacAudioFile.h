#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>

#include "tagmodel/QMKXiphCommentFile.h"

namespace TagLib::FLAC {
class File;
}

class QMKFlacAudioFile : public QMKXiphCommentFile {
 public:
  QMKFlacAudioFile() = default;
  explicit QMKFlacAudioFile(CopyTag t) : QMKXiphCommentFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  // Writes into the ID3v2 tag and the Xiph comment the fields whose values differ from
  // what they hold, and the pictures when their list changed.
  // Fails (status 3, file left as it was) when the target is not FLAC or a picture cannot
  // be read back (QMKSaveError codes), or when the safe save path refuses the write.
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;

  // The pictures of every picture block, in file order; the bytes stay on disk until needed.
  QMKArtworkList getPicturesFromFlacFile(TagLib::FLAC::File *file) const;
  // Makes the picture blocks of file hold pictures: blocks of pictures still listed stay
  // as they are, new ones are added as JPEG front covers (QMKXiphPictures). The original
  // bytes of pictures must have been fetched before file changed. stored (optional) gets
  // the bytes written for each picture, empty where a block was kept.
  void savePicturesToFlacFile(TagLib::FLAC::File *file, const QMKArtworkList &pictures,
                              QList<QByteArray> *stored = nullptr);
};
