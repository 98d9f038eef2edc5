/*
 * Saves a file object over its own path, and gives "save failed" when a failure carries no
 * message.
 */
#include "cli/SaveInPlace.h"

namespace SaveInPlace {

bool save(QMKAudioFile &file, QString *error) {
  QMKError failure;
  if (file.saveNew(file.filePath(), &failure)) return true;
  *error = failure.message.isEmpty() ? QStringLiteral("save failed") : failure.message;
  return false;
}

}  // namespace SaveInPlace
