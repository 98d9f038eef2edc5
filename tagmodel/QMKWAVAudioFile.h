#pragma once

#include "tagmodel/QMKAudioFile.h"

class QMKWAVAudioFile : public QMKAudioFile {
public:
  QMKWAVAudioFile() = default;
  explicit QMKWAVAudioFile(CopyTag t) : QMKAudioFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;
};
