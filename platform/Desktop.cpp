/*
 * Provides Desktop::shared as an atomically swapped pointer to an installed Desktop, falling back
 * to a file-local implementation over QDesktopServices when none is installed. The fallback
 * answers false, without calling the desktop, for an invalid or empty URL or a path that is empty
 * or does not exist.
 */
#include "platform/Desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <atomic>

namespace {

// Over QDesktopServices alone; reveal can only open the file's folder.
class ServicesDesktop : public Desktop {
 public:
  bool openURL(const QUrl &url) override {
    if (!url.isValid() || url.isEmpty()) return false;
    return QDesktopServices::openUrl(url);
  }
  bool revealFile(const QString &path) override {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) return false;
    // The file cannot be selected here; only its containing folder opens.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
  }
  bool previewFile(const QString &path) override {
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
  }
};

ServicesDesktop fallbackDesktop;
// Atomic so that shared and setShared may run on different threads; setShared returns the replaced
// pointer through exchange.
std::atomic<Desktop *> current{nullptr};

}  // namespace

Desktop &Desktop::shared() {
  Desktop *d = current.load();
  return d ? *d : fallbackDesktop;
}

Desktop *Desktop::setShared(Desktop *desktop) {
  return current.exchange(desktop);
}
