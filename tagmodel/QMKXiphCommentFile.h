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
  // "Composer" comes from COMPOSER, or from PERFORMER when the comment has no COMPOSER
  // field: files written with the older layout kept the composer there.
  void dumpXiphComments(TagLib::Ogg::XiphComment *comment);
  // Writes the mapped fields and the custom tags whose values differ from what the comment
  // shows now; every other field keeps all its values as they are. A changed field that is
  // absent or empty is removed. A changed composer goes to COMPOSER and takes along a
  // PERFORMER field it was read from. A number field whose text is no number is left alone.
  void saveXiphComments(TagLib::Ogg::XiphComment *comment);
};
