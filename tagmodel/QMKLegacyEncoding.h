#pragma once

#include <QString>

// The process-wide legacy encoding that values read as Latin-1 are reinterpreted with
// (the main window's encoding menu chooses it). UTF-8 until set. Safe from any thread.
class QMKLegacyEncoding {
public:
  // Canonical converter name of the current encoding.
  static QString current();
  // An empty name resets to UTF-8.
  static void setCurrent(const QString &encoding);
};
