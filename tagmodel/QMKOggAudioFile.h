#pragma once

#include "tagmodel/QMKXiphCommentFile.h"

class QMKOggAudioFile : public QMKXiphCommentFile {
public:
  QMKOggAudioFile() = default;
  explicit QMKOggAudioFile(CopyTag t) : QMKXiphCommentFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;
};
