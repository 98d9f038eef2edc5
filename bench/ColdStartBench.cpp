// Cold start with a remembered library: the editor starts with N files remembered from the
// last run (copies of one MP3) and no paths given. Times the application object's creation,
// then from the launch call: the main window being shown (exposed) and the library being
// filled in the background; a 5 ms timer on the main thread records the longest stall
// while the files come in.
//
// The first run reads files the page cache may not hold yet; the median of the runs after
// it is reported too. Usage: ColdStartBench [--files N] [--runs R] [--fixture MP3]
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "BenchTiming.h"
#include "app/QuillmarkAppDelegate.h"
#include "app/VXRememberedLibrary.h"
#include "library/MainWndController.h"
#include "library/VXLibraryViewController.h"
#include "platform/UserDefaults.h"

namespace {

struct StartRun {
  double shownMs = 0;
  double filledMs = 0;
  double maxGapMs = 0;
  int items = 0;
};

StartRun timeStart() {
  StartRun run;
  QElapsedTimer clock;
  clock.start();
  QElapsedTimer sinceTick;
  double maxGap = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    maxGap = std::max(maxGap, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
  });

  QuillmarkAppDelegate delegate;
  delegate.applicationDidFinishLaunching({});
  MainWndController *window = delegate.window();
  while (!window->windowHandle() || !window->windowHandle()->isExposed())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  run.shownMs = clock.nsecsElapsed() / 1e6;

  VXLibraryViewController *lib = window->libViewCtl();
  sinceTick.start();
  ticker.start();
  QEventLoop loop;
  QObject::connect(lib, &VXLibraryViewController::importFinished, &loop, &QEventLoop::quit);
  loop.exec();
  ticker.stop();
  run.filledMs = clock.nsecsElapsed() / 1e6;
  run.maxGapMs = maxGap;
  run.items = int(lib->aryItems().size());
  window->terminateProcess = [](int) {};
  delegate.applicationShouldTerminate();
  return run;
}

}  // namespace

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QElapsedTimer appClock;
  appClock.start();
  QApplication app(argc, argv);
  const double appInitMs = appClock.nsecsElapsed() / 1e6;
  QApplication::setApplicationName(QStringLiteral("QuillMark"));
  QCommandLineParser parser;
  parser.addHelpOption();
  const QCommandLineOption filesOpt(QStringLiteral("files"), QStringLiteral("Remembered files."),
                                    QStringLiteral("N"), QStringLiteral("10000"));
  const QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("Starts."),
                                   QStringLiteral("R"), QStringLiteral("4"));
  const QCommandLineOption fixtureOpt(QStringLiteral("fixture"), QStringLiteral("MP3 to copy."),
                                      QStringLiteral("MP3"), QString());
  parser.addOptions({filesOpt, runsOpt, fixtureOpt});
  parser.process(app);
  const int files = parser.value(filesOpt).toInt();
  // build/release/bench/ -> the repository's fixtures.
  const QString fixture = parser.isSet(fixtureOpt)
                              ? parser.value(fixtureOpt)
                              : QCoreApplication::applicationDirPath() +
                                    QStringLiteral("/../../../tests/fixtures/mp3/id3v24.mp3");
  const int runs = std::max(1, parser.value(runsOpt).toInt());

  QTemporaryDir corpus;
  QStringList paths;
  paths.reserve(files);
  for (int i = 0; i < files; ++i) {
    const QString dir = corpus.filePath(QStringLiteral("album%1").arg(i / 100, 3, 10, QChar('0')));
    if (i % 100 == 0) QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/track%1.mp3").arg(i % 100, 2, 10, QChar('0'));
    if (!QFile::copy(fixture, path)) {
      std::fprintf(stderr, "cannot copy the fixture to %s\n", qPrintable(path));
      return 1;
    }
    paths << path;
  }

  QList<double> shown, filled, gaps;
  std::printf("cold start, %d remembered files, platform %s; application object %.1f ms\n", files,
              qPrintable(QGuiApplication::platformName()), appInitMs);
  for (int r = 0; r < runs; ++r) {
    UserDefaults::resetStandard();
    if (!VXRememberedLibrary::store(paths)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(VXRememberedLibrary::filePath()));
      return 1;
    }
    const StartRun run = timeStart();
    std::printf("run %d: window shown %.1f ms, %d files in after %.1f ms, longest stall %.1f ms\n",
                r + 1, run.shownMs, run.items, run.filledMs, run.maxGapMs);
    if (run.items != files) std::printf("  (expected %d files)\n", files);
    if (r > 0 || runs == 1) {
      shown << run.shownMs;
      filled << run.filledMs;
      gaps << run.maxGapMs;
    }
  }
  std::printf("median: window shown %.1f ms, library filled %.1f ms, longest stall %.1f ms\n",
              bench::median(shown), bench::median(filled), bench::median(gaps));
  return 0;
}
