#pragma once

#include <QString>

// Error out-parameter of fallible operations: a domain text, an integer code and the
// sentence a user may be shown.
struct QMKError {
  QString domain;
  int code = 0;
  QString message;

  static void fill(QMKError *error, const QString &domain, int code, const QString &message) {
    if (error) *error = QMKError{domain, code, message};
  }
};
