#pragma once

#include "tagmodel/QMKAudioFile.h"

namespace TagLib::RIFF::Info {
class Tag;
}

// A WAV file: read from its ID3v2 tag, or from its INFO chunk when it has no ID3v2 tag;
// written as an ID3v2 tag only.
class QMKWAVAudioFile : public QMKAudioFile {
 public:
  QMKWAVAudioFile() = default;
  explicit QMKWAVAudioFile(CopyTag t) : QMKAudioFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  // Fails with "can not create id3v2 tag!" (-1000) when the file yields no ID3v2 tag, or
  // with the safe save path's error when the write is refused; both set status 3.
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;

  // Chunks named by the RIFF INFO map go to their fields, the others to the custom tags.
  void dumpRiffInfoTag(TagLib::RIFF::Info::Tag *tag);
};
