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
};
