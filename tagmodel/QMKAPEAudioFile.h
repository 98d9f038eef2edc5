#pragma once

#include "tagmodel/QMKAudioFile.h"

// A Monkey's Audio file: read from its ID3v1 and APE tags, written as an APE tag only.
class QMKAPEAudioFile : public QMKAudioFile {
 public:
  QMKAPEAudioFile() = default;
  explicit QMKAPEAudioFile(CopyTag t) : QMKAudioFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  // Fails (status 3, error code -1002 or -1003) when the target is not a writable
  // Monkey's Audio file, the cover cannot be read back, or the write fails.
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;
};
