/*
 * Opens URLs and files with the desktop's default handlers through QDesktopServices. To show a
 * file selected in its folder, it asks the file manager over the session D-Bus. When there is no
 * bus, or the call later fails, it opens the containing folder instead.
 */
#include "platform/widgets/SystemDesktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

bool SystemDesktop::openURL(const QUrl &url) {
  if (!url.isValid() || url.isEmpty()) return false;
  return QDesktopServices::openUrl(url);
}

bool SystemDesktop::revealFile(const QString &path) {
  const QFileInfo info(path);
  // An empty path or a path that does not exist returns false, and nothing is opened.
  if (path.isEmpty() || !info.exists()) return false;
  const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return QDesktopServices::openUrl(folder);

  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // ShowItems takes a list of file URIs and a startup id; the id is passed as an empty string.
  call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
  // Asynchronous: starting the file manager may take a while; without one, open the folder.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  // The watcher is the lambda's context object. It deletes itself after the reply arrives, so no
  // owner has to keep it.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [folder](QDBusPendingCallWatcher *w) {
                     if (w->isError()) QDesktopServices::openUrl(folder);
                     w->deleteLater();
                   });
  // True only means the request was sent. The folder fallback happens later, if the reply is an
  // error.
  return true;
}

bool SystemDesktop::previewFile(const QString &path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}
