#pragma once

#include <QString>

#include "tagmodel/QMKAudioFile.h"

namespace SaveInPlace {
// Writes a changed file object back to its file through the editor's save path. True when
// it was written; false with the reason in error when the save failed.
bool save(QMKAudioFile &file, QString *error);
}  // namespace SaveInPlace
