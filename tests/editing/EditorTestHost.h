#pragma once

#include <QStringList>

#include "editing/VXEditorHost.h"

// The main window as the panes see it: a list, a selection and a status line that records.
class EditorTestHost : public VXEditorHost {
 public:
  QMKAudioFilePtr selectedItem() const override { return selected; }
  QList<QMKAudioFilePtr> filteredItems() const override { return list; }
  void postBottomNotification(const QString &text) override { messages << text; }
  void reloadLibraryData() override { ++reloads; }

  QList<QMKAudioFilePtr> list;
  QMKAudioFilePtr selected;
  QStringList messages;
  int reloads = 0;
};
