/*
 * Turns a search recording into the strings of one chooser row, taking the release columns from
 * the recording's first listed release only.
 */
#include "online/VXMBResultRow.h"

#include "compnents/Shared/GlobalFun.h"

VXMBResultRow VXMBResultRow::of(const VXMBRecording &recording) {
  VXMBResultRow row;
  row.trackname = recording.title;
  // Integer division drops the milliseconds, so 125999 ms shows as 125 seconds.
  row.length = GlobalFun::getTimeStringBySecond(double(recording.lengthMs / 1000));
  row.artist = VXMBNames::creditNames(recording.artistCredit);
  if (!recording.releases.isEmpty()) {
    const VXMBReleaseRef &first = recording.releases.first();
    row.release = first.title;
    row.date = first.date;
    row.country = first.country;
    row.type = first.releaseGroup.type;
    const QString &primary = first.releaseGroup.primaryType;
    // Type "Other" with primary type "Album" gives "Other,Album". An equal primary type is not
    // repeated.
    if (!primary.isEmpty() && primary != row.type) row.type += u',' + primary;
  }
  return row;
}
