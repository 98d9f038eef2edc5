#pragma once

#include "tagmodel/QMKAudioFile.h"

// An AIFF file, tagged with ID3v2 and always written as ID3v2.4.
class QMKAIFFAudioFile : public QMKAudioFile {
 public:
  QMKAIFFAudioFile() = default;
  explicit QMKAIFFAudioFile(CopyTag t) : QMKAudioFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  // Fails with "can not create id3v2 tag!" (-1000) when the file yields no ID3v2 tag, or
  // with the safe save path's error when the write is refused; both set status 3.
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;
};
