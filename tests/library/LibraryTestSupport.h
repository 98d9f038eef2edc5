#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "library/MainWndController.h"
#include "library/VXLibraryViewController.h"
#include "platform/Prompter.h"
#include "platform/RecordingDesktop.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"

// A shown main window on the offscreen platform with scripted prompts, a recording desktop
// and a temporary folder for fixture copies.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A copy of a fixture under `name` in the temporary folder (or a sub-folder of it).
  QString makeFile(const QString &name, const QString &fixture = QStringLiteral("mp3/notag.mp3"));
  // Copies named prefix0.mp3, prefix1.mp3, ...
  QStringList makeFiles(int count, const QString &prefix = QStringLiteral("song"));
  // Imports and waits until the completion step has run.
  void importAndWait(const QStringList &paths, int index);
  // Audio-file objects read from new copies, one per field value, put into the library.
  void fillLibrary(const QList<QMap<QString, QString>> &fields);
  // File names of a list, in order.
  static QStringList names(const QMKAudioFileList &list);
  QString statusMessage() const;
  // A new main window over the stored settings (after a test changed them).
  void recreateWindow();

  QTemporaryDir dir_;
  ScriptedPrompter prompter_;
  std::unique_ptr<ScopedPrompter> scopedPrompter_;
  RecordingDesktop desktop_;
  std::unique_ptr<MainWndController> wnd_;
  VXLibraryViewController *lib_ = nullptr;
};
