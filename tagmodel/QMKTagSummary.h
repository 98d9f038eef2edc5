#pragma once

#include <string>

namespace TagLib {
class IOStream;
}

// What TagLib reads from a file, reduced to bytes: every tag property, every picture, and
// the audio length. Two files whose summaries are equal carry the same tags and the same
// length; the save path compares the summary of what it meant to write with the summary
// of what reached the disk.
struct QMKTagSummary {
  bool valid = false;
  int lengthMs = 0;
  std::string tags;

  // fileType: QMKAudioFile::FileType. Without withTags only valid and lengthMs are set.
  static QMKTagSummary read(TagLib::IOStream *stream, int fileType, bool withTags = true);
  bool sameTags(const QMKTagSummary &o) const { return valid == o.valid && tags == o.tags; }
};
