#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include "online/VXMBModel.h"

// The MusicBrainz values of every track of a loaded release, per key type
// (VXMBKeyTypes), and the row of the release tree to select at first.
//
// Rows are numbered as if every medium were expanded: the first medium is row 0, its
// tracks follow, then the next medium. The default row is the first track whose title and
// artist both occur in the file's title and artist; failing that the last track whose
// title does, then the last whose artist does, then row 1.
struct VXMBTrackValues {
  using Values = QMap<int, QString>;  // key type -> value
  QHash<QString, Values> byRecordingId;
  int defaultRow = 1;

  static VXMBTrackValues build(const VXMBRelease &release, const QString &fileTitle,
                               const QString &fileArtist);
  // One key type's value for a track of release (composer rows 8 to 11 excepted: they
  // come from the work relations, which build() gathers).
  // The track shown at row (see above) and its medium; null for a medium's row or a row
  // past the end.
  static const VXMBTrack *trackAtRow(const VXMBRelease &release, int row,
                                     const VXMBMedium **medium = nullptr);
  static QString valueOf(const VXMBRelease &release, const VXMBMedium &medium,
                         const VXMBTrack &track, int keyType);
};
