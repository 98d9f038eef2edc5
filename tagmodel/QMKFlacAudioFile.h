#pragma once

#include "tagmodel/QMKXiphCommentFile.h"

class QMKFlacAudioFile : public QMKXiphCommentFile {
public:
  QMKFlacAudioFile() = default;
  explicit QMKFlacAudioFile(CopyTag t) : QMKXiphCommentFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;
};
