#pragma once

#include "tagmodel/QMKAudioFile.h"

class QMKAPEAudioFile : public QMKAudioFile {
public:
  QMKAPEAudioFile() = default;
  explicit QMKAPEAudioFile(CopyTag t) : QMKAudioFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;
};
