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
};
