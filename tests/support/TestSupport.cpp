/*
 * Helpers shared by the tests: finding and copying committed fixtures, running the Qt event loop
 * until a condition holds, building repeatable JPEGs that barely compress, and reading the
 * per-test config directory.
 */
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QThread>

namespace qmktest {

QString fixture(const QString &relativePath) {
  return QDir(QStringLiteral(QMK_TEST_FIXTURES_DIR)).filePath(relativePath);
}

// An existing file at the target is removed first because QFile::copy does not overwrite, and an
// empty string means the copy failed. The permissions are then set to owner-writable so the copy
// can be edited even if the fixture is read-only.
QString copyFixture(const QString &relativePath, const QTemporaryDir &dir, const QString &newName) {
  const QString src = fixture(relativePath);
  const QString dst = dir.filePath(newName.isEmpty() ? QFileInfo(src).fileName() : newName);
  QFile::remove(dst);
  if (!QFile::copy(src, dst)) return {};
  QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                            QFile::ReadOther);
  return dst;
}

// pred() is checked once more after the deadline, so a condition that became true during the last
// pass still counts.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// Repeated passes let events posted while earlier ones were handled run as well. sendPostedEvents
// then delivers whatever is still queued.
void drainEvents() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents();
}

// A fixed seed gives the same pixel sequence and so the same bytes. The OR with 0xff000000 makes
// every pixel opaque.
QByteArray noisyJpeg(int side, quint32 seed, int quality) {
  QImage image(side, side, QImage::Format_RGB32);
  QRandomGenerator rng(seed);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, rng.generate() | 0xff000000u);
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.write(image);
  return out;
}

QString configHome() {
  return qEnvironmentVariable("XDG_CONFIG_HOME");
}

}  // namespace qmktest
