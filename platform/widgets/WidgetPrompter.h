#pragma once

#include "platform/Prompter.h"

// The editor's prompter: QMessageBox alerts and QFileDialog choosers, window-modal on the
// given parent. Callable from any thread: a worker waits while the main thread asks.
class WidgetPrompter : public Prompter {
 public:
  AlertResult runAlert(const Alert &alert) override;
  QStringList openFiles(const Chooser &chooser) override;
  QString saveFile(const Chooser &chooser) override;
  QString chooseFolder(const Chooser &chooser) override;
};
