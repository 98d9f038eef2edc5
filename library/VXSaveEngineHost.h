#pragma once

#include <QList>
#include <QString>

#include "tagmodel/QMKAudioFile.h"

class VXLoadingWndCtl;

// What the save engine needs from the main window. The main window implements it; the
// engine never sees the window's other parts.
class VXSaveEngineHost {
 public:
  virtual ~VXSaveEngineHost() = default;

  // True when any editor pane has an "Apply to all" box ticked.
  virtual bool isAnyApplyallSelected() = 0;
  // Writes the ticked apply-to-all values into every file of the current list.
  virtual void flushApplyAllAttrib() = 0;
  // The library's current list.
  virtual QList<QMKAudioFilePtr> filteredItems() const = 0;
  // The shared progress sheet.
  virtual VXLoadingWndCtl *loadWndCtl() const = 0;
  // Queues a short message on the status line.
  virtual void postBottomNotification(const QString &text) = 0;
  // After the summary of a save: clear the library when asked, reset the panes' boxes.
  virtual void doSomethingAfterSave(bool clearLibrary) = 0;
  // A file was just handled by a save; the file-information window shows it again when
  // it currently shows that file.
  virtual void refreshSummaryIfShowing(const QMKAudioFilePtr &file) { (void)file; }
};
