#pragma once

#include <QString>

#include "online/VXMBModel.h"

// One row of the result chooser: a recording of a search answer as the user sees it.
struct VXMBResultRow {
  QString trackname;
  QString length;  // a time string of the recording's whole seconds
  QString artist;
  QString release;  // the first release's title, date, country and type
  QString date;
  QString country;
  QString type;  // release-group type, then ",primary type" when that differs

  static VXMBResultRow of(const VXMBRecording &recording);
};
