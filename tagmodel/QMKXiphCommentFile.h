#pragma once

#include "tagmodel/QMKAudioFile.h"

namespace TagLib::Ogg {
class XiphComment;
}

// A file whose metadata is a Xiph (Vorbis) comment: FLAC and Ogg.
class QMKXiphCommentFile : public QMKAudioFile {
 public:
  QMKXiphCommentFile() = default;
  explicit QMKXiphCommentFile(CopyTag t) : QMKAudioFile(t) {}
  void dumpMediaAttribInfo(QMKError *error = nullptr) override;
  bool saveNew(const QString &targetPath, QMKError *error = nullptr) override;
  std::shared_ptr<QMKAudioFile> copy() const override;

  // Reads the mapped fields and the other fields (as custom tags); nothing for null.
  void dumpXiphComments(TagLib::Ogg::XiphComment *comment);
  // Writes every mapped field (absent or empty ones are removed) and the custom tags.
  void saveXiphComments(TagLib::Ogg::XiphComment *comment);
};
