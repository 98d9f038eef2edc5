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
  // One picture block as the writer stores it.
  struct Picture {
    QByteArray jpeg;
    QSize size;
  };

  QMKFlacAudioFile() = default;
  explicit QMKFlacAudioFile(CopyTag t) : QMKXiphCommentFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  // Writes an ID3v2 tag and the Xiph comment with the same fields, and the pictures.
  // Fails (status 3, file left as it was) when the target is not FLAC or a picture cannot
  // be read back (QMKSaveError codes), or when the safe save path refuses the write.
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;

  // The pictures of every picture block, in file order; the bytes stay on disk until needed.
  QMKArtworkList getPicturesFromFlacFile(TagLib::FLAC::File *file) const;
  // Replaces the picture blocks of file by pictures (encoded beforehand, while this
  // object's own pictures can still be fetched from disk).
  void savePicturesToFlacFile(TagLib::FLAC::File *file, const QList<Picture> &pictures);
};
