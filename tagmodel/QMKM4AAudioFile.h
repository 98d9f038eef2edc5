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
  // Fails with "unable mp4 tag!" (-1001) when the file has no tag, or with a save error
  // (-1002) when the file could not be written; both set the save-failed status.
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;

  // Writes the field dictionary and the custom tags into tag (nothing reaches the disk).
  void saveMP4Tag(TagLib::MP4::Tag *tag);
};
