// Artwork walk benchmark: imports a corpus of MP3 files that each carry a photo-like cover
// into the main window, then walks the selection through every file with Next File, once
// with the artwork tab showing and once with the General tab showing, each walk in a
// process of its own. A 5 ms timer on the main thread records the longest stall; the peak
// resident memory of each walk is compared. The walk runs at key-repeat pace (one step
// every 16 ms), so the thumbnails of each file are asked for while it is shown.
//
// Targets: no stall over 50 ms, and the artwork walk's peak within 50 MB of the General
// walk's.
//
// Usage: ArtworkWalkBench [--files N] [--cover-bytes B] [--dir FOLDER]
//        ArtworkWalkBench --walk artwork|general --dir FOLDER   (one walk; used internally)
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "BenchCorpus.h"
#include "BenchTiming.h"
#include "editing/VXArtworkGridModel.h"
#include "editing/VXArtworkThumbnails.h"
#include "editing/VXArtworkViewController.h"
#include "editing/VXEditorViewController.h"
#include "library/MainWndController.h"
#include "library/VXLibraryViewController.h"

namespace {

long statusKb(const char *field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

bool makeCorpus(const QString &dir, int files, qsizetype coverBytes) {
  // A few different covers, shared round-robin: every file still holds its own copy.
  QList<QByteArray> covers;
  for (quint32 seed = 1; seed <= 4; ++seed) covers << bench::makeCover(coverBytes, seed);
  const QString source = bench::defaultSource(QStringLiteral("mp3"));
  for (int i = 0; i < files; ++i) {
    const QString path = QDir(dir).filePath(QStringLiteral("walk%1.mp3").arg(i, 5, 10, QChar('0')));
    if (!bench::makeTaggedFile(QStringLiteral("mp3"), source, path, i, covers[i % covers.size()]))
      return false;
  }
  std::printf("corpus: %d MP3 files, covers of %lld bytes (%dx%d)\n", files,
              qlonglong(covers.first().size()), QImage::fromData(covers.first()).width(),
              QImage::fromData(covers.first()).height());
  return true;
}

// One walk in this process; prints one line "RESULT tab maxStallMs peakDeltaKb peakKb
// steps maxStepMs".
int walk(const QString &dir, const QString &tab) {
  MainWndController window;
  window.resize(1200, 800);
  window.show();
  QCoreApplication::processEvents();
  VXLibraryViewController *lib = window.libViewCtl();
  const QStringList paths = bench::corpusFiles(dir, QStringLiteral("mp3"));
  {
    QEventLoop loop;
    QObject::connect(lib, &VXLibraryViewController::importFinished, &loop, &QEventLoop::quit);
    window.loadMediasWithPaths(paths, 0);
    loop.exec();
  }
  const int count = int(lib->aryItems().size());
  QTabWidget *tabs = window.editingArea();
  QWidget *page = nullptr;
  for (int i = 0; i < tabs->count() && !page; ++i) {
    QWidget *candidate = tabs->widget(i);
    if (tab == u"artwork" ? bool(candidate->findChild<VXArtworkViewController *>()) ||
                                qobject_cast<VXArtworkViewController *>(candidate)
                          : bool(qobject_cast<VXEditorViewController *>(candidate)) ||
                                bool(candidate->findChild<VXEditorViewController *>()))
      page = candidate;
  }
  if (!page) {
    std::fprintf(stderr, "no %s tab in the main window\n", qPrintable(tab));
    return 2;
  }
  tabs->setCurrentWidget(page);
  lib->selectRows({0});
  QCoreApplication::processEvents();
  VXArtworkThumbnails::waitForIdle();
  QCoreApplication::processEvents();

  const quint64 madeBefore = VXArtworkThumbnails::madeCount();
  resetPeak();
  const long baseKb = statusKb("VmRSS");
  QElapsedTimer sinceTick;
  double maxGap = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    maxGap = std::max(maxGap, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
  });
  int steps = 0;
  double maxStep = 0;
  QEventLoop loop;
  QTimer stepper;
  stepper.setInterval(16);
  QObject::connect(&stepper, &QTimer::timeout, [&] {
    if (steps >= count - 1) {
      stepper.stop();
      loop.quit();
      return;
    }
    QElapsedTimer t;
    t.start();
    window.nextDown();
    maxStep = std::max(maxStep, t.nsecsElapsed() / 1e6);
    ++steps;
  });
  sinceTick.start();
  ticker.start();
  stepper.start();
  loop.exec();
  // Let the last thumbnails arrive and be drawn.
  VXArtworkThumbnails::waitForIdle();
  QCoreApplication::processEvents();
  ticker.stop();
  std::printf("RESULT %s %.1f %ld %ld %d %.1f %llu\n", qPrintable(tab), maxGap,
              statusKb("VmHWM") - baseKb, statusKb("VmHWM"), steps, maxStep,
              static_cast<unsigned long long>(VXArtworkThumbnails::madeCount() - madeBefore));
  return 0;
}

struct WalkResult {
  bool ok = false;
  double maxStallMs = 0;
  long peakDeltaKb = 0;
  long peakKb = 0;
  int steps = 0;
  double maxStepMs = 0;
  qulonglong thumbnails = 0;
};

WalkResult runChild(const QString &self, const QString &dir, const QString &tab) {
  QProcess proc;
  proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc.start(self, {QStringLiteral("--walk"), tab, QStringLiteral("--dir"), dir});
  WalkResult r;
  if (!proc.waitForFinished(1800000) || proc.exitCode() != 0) return r;
  for (const QByteArray &line : proc.readAllStandardOutput().split('\n')) {
    if (!line.startsWith("RESULT ")) continue;
    const QList<QByteArray> f = line.split(' ');
    if (f.size() < 8) continue;
    r = {true,
         f[2].toDouble(),
         f[3].toLong(),
         f[4].toLong(),
         f[5].toInt(),
         f[6].toDouble(),
         f[7].trimmed().toULongLong()};
  }
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  QTemporaryDir config;
  bench::prepareWindowedRun(config);
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("files"), QStringLiteral("Files to walk."), QStringLiteral("N"),
                    QStringLiteral("1000")});
  parser.addOption({QStringLiteral("cover-bytes"), QStringLiteral("Size of each cover."),
                    QStringLiteral("B"), QStringLiteral("300000")});
  parser.addOption(
      {QStringLiteral("dir"), QStringLiteral("Corpus folder (kept)."), QStringLiteral("FOLDER")});
  parser.addOption(
      {QStringLiteral("walk"), QStringLiteral("One walk on this tab."), QStringLiteral("TAB")});
  parser.process(app);

  if (parser.isSet(QStringLiteral("walk")))
    return walk(parser.value(QStringLiteral("dir")), parser.value(QStringLiteral("walk")));

  QTemporaryDir tmp;
  QString dir = parser.value(QStringLiteral("dir"));
  if (dir.isEmpty()) dir = tmp.path();
  QDir().mkpath(dir);
  if (bench::corpusFiles(dir, QStringLiteral("mp3")).size() <
      parser.value(QStringLiteral("files")).toInt()) {
    if (!makeCorpus(dir, parser.value(QStringLiteral("files")).toInt(),
                    parser.value(QStringLiteral("cover-bytes")).toLongLong()))
      return 1;
  }
  bench::warmCache(bench::corpusFiles(dir, QStringLiteral("mp3")));
  std::printf("load average before: %.2f\n", bench::loadAverage());
  const QString self = QCoreApplication::applicationFilePath();
  const WalkResult general = runChild(self, dir, QStringLiteral("general"));
  const WalkResult artwork = runChild(self, dir, QStringLiteral("artwork"));
  if (!general.ok || !artwork.ok) {
    std::fprintf(stderr, "a walk failed\n");
    return 1;
  }
  std::printf("%-8s %6s %12s %14s %10s %10s\n", "tab", "steps", "max stall", "peak - start", "peak",
              "max step");
  for (const auto &[name, r] : {std::pair{"general", general}, std::pair{"artwork", artwork}})
    std::printf("%-8s %6d %9.1f ms %11.1f MB %7.1f MB %7.1f ms %11llu\n", name, r.steps,
                r.maxStallMs, r.peakDeltaKb / 1024.0, r.peakKb / 1024.0, r.maxStepMs, r.thumbnails);
  const double extraMb = (artwork.peakKb - general.peakKb) / 1024.0;
  std::printf("artwork walk peak vs General walk peak: %+.1f MB (target within 50 MB)\n", extraMb);
  std::printf("longest stall of the artwork walk: %.1f ms (target 50 ms)\n", artwork.maxStallMs);
  std::printf("load average after: %.2f\n", bench::loadAverage());
  return artwork.maxStallMs <= 50 && extraMb <= 50 ? 0 : 3;
}
