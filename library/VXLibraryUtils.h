#pragma once

#include <QString>

class QMKAudioFile;

// Text shown in the library table's cells.
class VXLibraryUtils {
 public:
  // The text of column `identifier` for `file` shown at the 0-based `row`.
  static QString getObjectValue(const QMKAudioFile &file, const QString &identifier, int row);
};
