#pragma once

#include <QString>

#include "platform/QMKError.h"

// Errors of the format writers.
namespace QMKSaveError {

// The tag a container needs could not be had; the domain text is the message itself.
inline const QString NoID3v2TagDomain = QStringLiteral("can not create id3v2 tag!");
constexpr int NoID3v2TagCode = -1000;

inline const QString Domain = QStringLiteral("QMKAudioFile");
// The file could not be opened for writing (gone, or not a file of its format).
constexpr int OpenFailedCode = -1001;
// The file is read-only, or TagLib refused the write.
constexpr int WriteFailedCode = -1002;
// A picture read from the file could not be fetched again; writing it empty would lose it.
constexpr int ArtworkUnreadableCode = -1003;
// A custom tag has a name the file's tag format cannot hold.
constexpr int UnstorableTagCode = -1004;

}  // namespace QMKSaveError
