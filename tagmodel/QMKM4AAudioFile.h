#pragma once

#include "tagmodel/QMKAudioFile.h"

namespace TagLib::MP4 {
class Tag;
}

class QMKM4AAudioFile : public QMKAudioFile {
 public:
  QMKM4AAudioFile() = default;
  explicit QMKM4AAudioFile(CopyTag t) : QMKAudioFile(t) {}
  // Fills error ("can not dump m4a tag info tag!", -1000) when the file has no item list.
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  // Fails with "unable mp4 tag!" (-1001) when the file has no tag, with a picture that
  // cannot be read back (QMKSaveError), or with the safe save path's error when the file
  // could not be written; each sets the save-failed status and leaves the file as it was.
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;

  // Writes the field dictionary and the custom tags into tag (nothing reaches the disk).
  void saveMP4Tag(TagLib::MP4::Tag *tag);
  // The same, giving the bytes each picture of the list is stored as (empty: not stored).
  void saveMP4Tag(TagLib::MP4::Tag *tag, QList<QByteArray> *storedCovers);

 private:
  // Fails the save of targetPath with "unable mp4 tag!" (-1001).
  bool noTag(const QString &targetPath, QMKError *error);
};
