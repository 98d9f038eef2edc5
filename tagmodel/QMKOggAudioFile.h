#pragma once

#include <memory>

#include "tagmodel/QMKXiphCommentFile.h"

namespace TagLib {
class IOStream;
namespace Ogg {
class File;
}
}  // namespace TagLib

class QMKOggAudioFile : public QMKXiphCommentFile {
 public:
  // Codecs recognised inside the container (eumFileSubType).
  enum SubType { SubTypeNone = 0, SubTypeFLAC = 1, SubTypeVorbis = 2, SubTypeSpeex = 3 };

  QMKOggAudioFile() = default;
  explicit QMKOggAudioFile(CopyTag t) : QMKXiphCommentFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  // Fails (status 3, file left as it was) when no codec is recognised ("save ogg file
  // attribute failed...", -1001) or when the safe save path refuses the write.
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;

  // The file object of the codec inside the stream (FLAC, Vorbis, then Speex), and sets
  // eumFileSubType; nothing (sub-type 0) for any other content, Opus included.
  std::unique_ptr<TagLib::Ogg::File> getOggFileInstance(TagLib::IOStream *stream);

 private:
  // Fails the save of targetPath as holding no codec whose comment can be written.
  bool noCodec(const QString &targetPath, QMKError *error);
};
