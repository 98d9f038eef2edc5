#pragma once

#include <QString>
#include <functional>

#include "platform/QMKError.h"

namespace TagLib {
class IOStream;
}

// The one way tags reach the disk. A format's writer edits and saves a TagLib file opened
// on the stream it is handed; nothing it does touches the real file. The result is then
// put in place so that, whatever happens (the process killed, the disk full, the file
// changed by another program), the file is either exactly as it was or carries the new
// tags with its audio intact:
//
// - When the audio must move (the new tags do not fit the room the old ones had), the
//   whole new file is written next to the original, synced, checked and renamed over it.
//   The folder is not synced after the rename: should the power fail before the rename
//   reaches the disk, the original is found whole, as the copy was synced before it.
// - When the tags fit, only the changed tag bytes are written over the original, and
//   only when none of them falls in the audio; they are read back, and put back as they
//   were when they do not read back as written. They are not synced: the audio is never
//   at risk there, a killed process loses nothing the kernel already holds, and a sync
//   costs many times the save itself.
// - Where no file can be created beside the original (a read-only folder, an owner that
//   cannot be kept), the file is rewritten in place from a backup copy that restores it
//   if anything goes wrong.
//
// Before anything is written, the edits are read as TagLib sees them: the audio length
// and the audio payload must be unchanged. A new file is read again once written: its
// tags must read as TagLib meant to write them and its audio must be the original's.
// Success is reported only then.
class QMKSafeSave {
 public:
  enum Code {
    FileMissing = -2001,
    Damaged = -2002,
    NoSpace = -2003,
    ChangedMeanwhile = -2004,
    WriteFailed = -2005,
    VerifyFailed = -2006,
    TagLibFailed = -2007,
    NotWritable = -2008,
    NotRegular = -2009,
  };
  static inline const QString ErrorDomain = QStringLiteral("QMKSafeSave");

  // Edits the file through TagLib on the given stream and saves it there; false when
  // TagLib refuses (the writer may fill the error itself).
  using Writer = std::function<bool(TagLib::IOStream *stream, QMKError *error)>;

  // fileType: QMKAudioFile::FileType of the file at path (a symbolic link is followed and
  // its target replaced).
  static bool save(const QString &path, int fileType, const Writer &writer, QMKError *error);

  // Test seams. A write budget makes every write past that many bytes fail as a full disk
  // would (-1: none). The stage hook is called at named points of a save.
  static void setWriteBudgetForTesting(qint64 bytes);
  static void setStageHookForTesting(std::function<void(const char *stage)> hook);
};
