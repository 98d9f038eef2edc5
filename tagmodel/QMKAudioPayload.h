#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace TagLib {
class IOStream;
}

// Where a file's audio lives, found from its container structure alone: the byte ranges
// that a tag edit must never change. Used to refuse damaged files before a save and to
// check afterwards that the audio came through untouched.
class QMKAudioPayload {
 public:
  struct Range {
    qint64 offset = 0;
    qint64 length = 0;
  };
  enum class Result { Ok, Damaged, Unreadable };

  // Locates the payload of a file of the given type (QMKAudioFile::FileType). Damaged
  // when a tag or container size runs past the end of the file.
  // essentials, when asked for, receives the other ranges the audio's format and length
  // are read from (FLAC's stream info, MP4's movie boxes but its user data, the format
  // chunk of WAV and AIFF, Ogg's first page and last page header); a tag edit has no
  // business changing them. Left empty for formats without such ranges (MPEG, Monkey's
  // Audio).
  static Result locate(TagLib::IOStream *stream, int fileType, QList<Range> *ranges,
                       QString *problem = nullptr, QList<Range> *essentials = nullptr);

  // Whether the given ranges hold the same bytes in both streams.
  static bool sameBytes(TagLib::IOStream *a, TagLib::IOStream *b, const QList<Range> &ranges);

  // A fingerprint of the payload's content: its total length plus a hash of all of it
  // for small files, or of evenly spread samples for large ones (a cheap check that still
  // catches truncation, shifts and overwritten blocks). Valid within this process only.
  static QByteArray fingerprint(TagLib::IOStream *stream, const QList<Range> &ranges);

  static bool overlaps(const QList<Range> &ranges, qint64 offset, qint64 length);
};
