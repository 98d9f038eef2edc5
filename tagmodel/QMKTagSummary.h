#pragma once

#include <string>

namespace TagLib {
class IOStream;
}

// What TagLib reads from a file, reduced to text: every tag property, a digest of every
// picture, and the audio length. Two files whose summaries are equal carry the same
// tags and the same length; the save path compares the summary of what it meant to
// write with the summary of what reached the disk.
struct QMKTagSummary {
  bool valid = false;
  int lengthMs = 0;
  std::string tags;

  // fileType: QMKAudioFile::FileType.
  static QMKTagSummary read(TagLib::IOStream *stream, int fileType);
  bool sameTags(const QMKTagSummary &o) const { return valid == o.valid && tags == o.tags; }
};
