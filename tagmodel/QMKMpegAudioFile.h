/*
 * Declares an MPEG audio file type derived from QMKAudioFile. It overrides the read, save and copy
 * steps and adds one private helper that takes an APE tag.
 */
#pragma once

#include "tagmodel/QMKAudioFile.h"

class QMKMpegAudioFile : public QMKAudioFile {
 public:
  QMKMpegAudioFile() = default;
  explicit QMKMpegAudioFile(CopyTag t) : QMKAudioFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;

 private:
  void forgetEmptiedAPEItems(TagLib::APE::Tag *ape) const;
};
