#pragma once

#include "tagmodel/QMKAudioFile.h"

class QMKM4AAudioFile : public QMKAudioFile {
public:
  QMKM4AAudioFile() = default;
  explicit QMKM4AAudioFile(CopyTag t) : QMKAudioFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;
};
