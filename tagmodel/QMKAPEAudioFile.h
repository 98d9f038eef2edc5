#pragma once

#include "tagmodel/QMKAudioFile.h"

// A Monkey's Audio file: read from its ID3v1 and APE tags, written as an APE tag only.
class QMKAPEAudioFile : public QMKAudioFile {
 public:
  QMKAPEAudioFile() = default;
  explicit QMKAPEAudioFile(CopyTag t) : QMKAudioFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  // Fails (status 3, file left as it was) when the target is not Monkey's Audio or the
  // cover cannot be read back (QMKSaveError codes), or when the safe save path refuses it.
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;
};
