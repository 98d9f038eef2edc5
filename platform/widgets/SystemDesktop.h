#pragma once

#include "platform/Desktop.h"

// The editor's desktop: QDesktopServices, and the file manager's D-Bus interface
// (org.freedesktop.FileManager1) to show a file selected in its folder.
class SystemDesktop : public Desktop {
 public:
  bool openURL(const QUrl &url) override;
  bool revealFile(const QString &path) override;
  bool previewFile(const QString &path) override;
};
