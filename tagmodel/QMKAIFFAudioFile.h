#pragma once

#include "tagmodel/QMKAudioFile.h"

class QMKAIFFAudioFile : public QMKAudioFile {
public:
  QMKAIFFAudioFile() = default;
  explicit QMKAIFFAudioFile(CopyTag t) : QMKAudioFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;
};
