#pragma once

#include <memory>

#include "tagmodel/QMKOggCodec.h"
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
  enum SubType {
    SubTypeNone = QMKOggCodec::None,
    SubTypeFLAC = QMKOggCodec::FLAC,
    SubTypeVorbis = QMKOggCodec::Vorbis,
    SubTypeSpeex = QMKOggCodec::Speex,
    SubTypeOpus = QMKOggCodec::Opus,
  };

  QMKOggAudioFile() = default;
  explicit QMKOggAudioFile(CopyTag t) : QMKXiphCommentFile(t) {}
  // Reads the comment and its pictures (METADATA_BLOCK_PICTURE fields, decodable ones only).
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  // Writes the changed fields and, when their list changed, the pictures, as a FLAC file's
  // are written (QMKXiphPictures). Fails (status 3, file left as it was) when no codec is
  // recognised ("save ogg file attribute failed...", -1001), when a picture read from the
  // file can no longer be fetched, or when the safe save path refuses the write.
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;

  // The file object of the codec inside the stream (FLAC, Vorbis, Speex, then Opus), and
  // sets eumFileSubType; nothing (sub-type 0) for any other content.
  std::unique_ptr<TagLib::Ogg::File> getOggFileInstance(TagLib::IOStream *stream);

 private:
  // Fails the save of targetPath as holding no codec whose comment can be written.
  bool noCodec(const QString &targetPath, QMKError *error);
};
