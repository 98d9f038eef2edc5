#pragma once

#include <QString>
#include <QUrl>

// The desktop's own applications: browser, file manager, default viewer. Code calls
// Desktop::shared(); the editor installs SystemDesktop, tests a RecordingDesktop.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // Opens the URL in the user's browser (or the application registered for its scheme).
  virtual bool openURL(const QUrl &url) = 0;
  // Shows the file selected in the file manager, or at least its folder.
  virtual bool revealFile(const QString &path) = 0;
  // Opens the file in its default application.
  virtual bool previewFile(const QString &path) = 0;

  // The process-wide desktop; until one is installed, one over QDesktopServices that opens
  // the containing folder to reveal a file.
  static Desktop &shared();
  // Installs `desktop` (not owned; nullptr restores the built-in one) and returns the one
  // it replaces.
  static Desktop *setShared(Desktop *desktop);
};
