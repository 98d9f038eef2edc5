// Timing helpers shared by the benchmarks.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace bench {

// Syncs a file by name, as a save that must reach the disk would.
inline bool syncFile(const QByteArray &name) {
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

inline double timeMs(const std::function<void()> &loop) {
  QElapsedTimer timer;
  timer.start();
  loop();
  return double(timer.nsecsElapsed()) / 1e6;
}

inline double best(const QList<double> &v) {
  return v.isEmpty() ? 0 : *std::min_element(v.begin(), v.end());
}

inline double median(QList<double> v) {
  std::sort(v.begin(), v.end());
  return v.isEmpty() ? 0 : v[v.size() / 2];
}

inline void printRounds(const char *label, const QList<double> &v) {
  std::printf("    %-18s", label);
  for (double ms : v) std::printf(" %8.0f", ms);
  std::printf("\n");
}

// Before a benchmark's QApplication is made: windows go to the offscreen platform unless
// asked otherwise, and settings, under the editor's name, to a folder of their own that
// config keeps.
inline void prepareWindowedRun(const QTemporaryDir &config) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QCoreApplication::setApplicationName(QStringLiteral("QuillMark"));
}

}  // namespace bench
