#pragma once

#include <QMap>
#include <QString>

#include "compnents/Shared/Artwork.h"

class QMKAudioFile;

// "Save to Local": copies one track's MusicBrainz values (key type -> value) into an
// audio file's fields and custom tags. An empty value never clears what the file has.
// A picture, when given, replaces the file's artwork. The file is marked modified; the
// caller saves it.
namespace VXMBSaveToLocal {
// The number of values set.
int apply(QMKAudioFile &file, const QMap<int, QString> &values, const Artwork *cover = nullptr);
}  // namespace VXMBSaveToLocal
