#pragma once

#include <QList>
#include <QString>

#include "tagmodel/QMKAudioFile.h"

// What the editor panes need from the window that holds them: the library's selected file
// and current list, the status line, and a refresh of the library's table. The main window
// implements it; the panes never see the library itself.
class VXEditorHost {
 public:
  virtual ~VXEditorHost() = default;

  // The library's selected file, or null.
  virtual QMKAudioFilePtr selectedItem() const = 0;
  // The library's current list (the whole library, or the files matching the search).
  virtual QList<QMKAudioFilePtr> filteredItems() const = 0;
  // Queues a short message on the status line; an empty text is ignored.
  virtual void postBottomNotification(const QString &text) = 0;
  // Shows the values of the library's files again after a pane changed several of them.
  virtual void reloadLibraryData() = 0;

  // --- for the batch tools; a host without them does nothing ---
  // Every pane's unsaved edits into its file, before a tool changes files in memory.
  virtual void serializeEditPanelToItem() {}
  // The panes show file (again).
  virtual void flushEditPanelWithItem(const QMKAudioFilePtr &file) { (void)file; }
  // The file the panes show.
  virtual QMKAudioFilePtr shownFile() const { return selectedItem(); }
  // Select the previous or next file of the library.
  virtual void previousDown() {}
  virtual void nextDown() {}
  // The shared progress sheet.
  virtual void startProgress(const QString &title) { (void)title; }
  virtual void updateProgress(const QString &line, double fraction) {
    (void)line;
    (void)fraction;
  }
  virtual void endProgress() {}
};
