#pragma once

#include <taglib/tfilestream.h>

#include <QString>
#include <memory>

#include "platform/QMKError.h"

// Every file the tag model hands to TagLib is opened here. Only regular files are opened
// (after following links): a named pipe would block open() forever, a device or /dev/zero
// would feed a parser without end. The check is made on the path before anything is
// opened, so a device is never opened at all, and again on the open descriptor, which is
// opened without blocking, so a file swapped for a pipe in between cannot hang either.
namespace QMKFileOpening {

// Why the file at path cannot be opened for its tags, as a sentence that names the file
// (missing, not a regular file, not readable); empty when it can be. code receives the
// QMKReadError code.
QString refusal(const QString &path, int *code = nullptr);

// A stream over the regular file at path, read-only; null when it is none or cannot be
// opened, with error filled (QMKReadError).
std::unique_ptr<TagLib::FileStream> openStream(const QString &path, QMKError *error = nullptr);

// openStream for a reader of fileType (QMKAudioFile::FileType), also refusing files whose
// structure would drive TagLib's parsers into unbounded recursion (QMKNestingScan).
std::unique_ptr<TagLib::FileStream> openForReading(const QString &path, int fileType,
                                                   QMKError *error);

}  // namespace QMKFileOpening
