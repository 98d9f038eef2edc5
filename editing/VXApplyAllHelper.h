#pragma once

#include <QList>

#include "editing/VXApplyAllItem.h"
#include "tagmodel/QMKAudioFile.h"

class VXBaseTabItemViewCtl;

// Writes apply-to-all records into every file of a list. Runs on the main thread, at the
// start of a save of all files; ticking a box changes no file by itself.
class VXApplyAllHelper {
 public:
  // True when any pane has a record (text or web-link).
  static bool isAnyApplyallSelected(const QList<VXBaseTabItemViewCtl *> &panes);

  // Gathers the records of `panes` (editor first, then artwork, additional, advanced,
  // lyrics) and writes them into every file of `list`, then the custom pane's text and
  // web-link records. The editor pane's auto-numbering flag spreads to every file.
  static void flushApplyAllAttrib(const QList<VXBaseTabItemViewCtl *> &panes,
                                  VXBaseTabItemViewCtl *customPane,
                                  const QList<QMKAudioFilePtr> &list);

  // Writes field records into every file of list, record by record.
  static void applyItems(const VXApplyAllItems &items, const QList<QMKAudioFilePtr> &list);
  // Writes custom-tag records into each file's custom tags (or web-link custom tags).
  static void applyCustomItems(const VXApplyAllItems &items, const QList<QMKAudioFilePtr> &list,
                               bool urlTags);

  // The file's own track number with a new total: "03/12", or "03" when total <= 0.
  static QString trackWithTotal(const QString &ownTrack, int total);
  // The file name without its extension; "" without a path.
  static QString fileNameWithoutExtension(const QMKAudioFile &file);
  // Leading integer of text, as a number field reads it ("05" -> 5, "3/12" -> 3, "x" -> 0).
  static int intValue(const QString &text);
  // One track or disc number in the configured format ("%02d" gives "05").
  static QString formatNumber(int number);
};
