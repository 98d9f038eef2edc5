#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace qmktest {

QString fixture(const QString &relativePath) {
  return QDir(QStringLiteral(QMK_TEST_FIXTURES_DIR)).filePath(relativePath);
}

QString copyFixture(const QString &relativePath, const QTemporaryDir &dir, const QString &newName) {
  const QString src = fixture(relativePath);
  const QString dst =
      dir.filePath(newName.isEmpty() ? QFileInfo(src).fileName() : newName);
  QFile::remove(dst);
  if (!QFile::copy(src, dst)) return {};
  QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                            QFile::ReadOther);
  return dst;
}

bool waitUntil(const std::function<bool()> &pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

void drainEvents() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
}

QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }

}  // namespace qmktest
