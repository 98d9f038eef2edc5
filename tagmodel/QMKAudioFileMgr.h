#pragma once

#include <QString>

#include "tagmodel/QMKAudioFile.h"

// Creates the audio-file object of the right class for a path.
class QMKAudioFileMgr {
public:
  // Nothing when no file exists at path. The class is chosen by extension; with
  // dumpImmediately the file is read before returning (the object is returned even when
  // reading found nothing).
  static QMKAudioFilePtr createAudioFileWithPath(const QString &path, bool dumpImmediately);

  // Name of the most derived audio-file class of file ("QMKFlacAudioFile", ...), and a new,
  // unread object of the class so named; an unknown name falls back to the class of the
  // file type, then to the base class. The archive form uses both to rebuild objects.
  static QString classNameOf(const QMKAudioFile &file);
  static QMKAudioFilePtr makeAudioFile(const QString &className, int eumFileType);
};
