// Save-all benchmark: a library of N corpus files of which M have a changed title is saved
// through the main window's Save all (the real save engine, main event loop running), and
// timed against `quillmark-cli set` writing the same title into the same M files in one
// process call. A 5 ms timer on the main thread records the longest stall during the save.
//
// Each run changes the titles again (to a value of the same length, so every tag keeps its
// size); the window's save and the CLI alternate which goes first.
//
// Usage: SaveAllBench [--files N] [--modified M] [--runs R] [--cli PATH] [--format mp3|flac|
//                     m4a|ogg] [--cover BYTES] [--dir DIR]
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "BenchCorpus.h"
#include "BenchTiming.h"
#include "library/MainWndController.h"
#include "library/VXConfirmExportWndCtl.h"
#include "library/VXLibraryViewController.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace {

using bench::median;

// Same length for every run and file, so a save never has to grow a tag.
QString runTitle(int run) {
  return bench::title(0, char('B' + run % 24));
}

// Writes count copies of one tagged file into libraryDir, and freshCount more into freshDir
// for the CLI's first save.
bool writeCorpus(const QString &libraryDir, const QString &freshDir, const QString &format,
                 int count, int freshCount, qsizetype coverBytes, QStringList *files,
                 QStringList *fresh) {
  QDir().mkpath(libraryDir);
  QDir().mkpath(freshDir);
  const QString templ = QDir(freshDir).filePath(QStringLiteral("template.") + format);
  const QByteArray cover = coverBytes > 0 ? bench::makeCover(coverBytes) : QByteArray();
  if (!bench::makeTaggedFile(format, bench::defaultSource(format), templ, 0, cover)) return false;
  QFile t(templ);
  if (!t.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = t.readAll();
  t.close();
  QFile::remove(templ);
  auto copies = [&](const QString &dir, int n, QStringList *paths) {
    for (int i = 0; i < n; ++i) {
      const QString path =
          QDir(dir).filePath(QStringLiteral("track%1.%2").arg(i, 5, 10, QChar('0')).arg(format));
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
      *paths << path;
    }
    return true;
  };
  if (!copies(libraryDir, count, files) || !copies(freshDir, freshCount, fresh)) return false;
  std::printf("corpus: %d %s files of %lld bytes (cover %lld bytes) in %s\n", count,
              qPrintable(format), qlonglong(bytes.size()), qlonglong(cover.size()),
              qPrintable(libraryDir));
  return true;
}

struct SaveRun {
  double ms = 0;
  double maxGapMs = 0;
  double gapAtMs = 0;  // when the longest gap ended, from the start of the save
  int saved = 0;
};

// Marks every step-th file of the library modified with the run's title, as the editor
// would, then times Save all from the command to the end of its summary.
SaveRun timeSaveAll(MainWndController &window, int step, const QString &title) {
  VXLibraryViewController *lib = window.libViewCtl();
  const QMKAudioFileList items = lib->aryItems();
  for (int i = 0; i < items.size(); i += step) {
    items[i]->setTitle(title);
    items[i]->setStatus(QMKAudioFile::Modified);
  }
  // The status announcements of the edits, and the library's reload after them.
  QEventLoop settle;
  QTimer::singleShot(400, &settle, &QEventLoop::quit);
  settle.exec();

  QElapsedTimer clock;
  QElapsedTimer sinceTick;
  double maxGap = 0;
  double gapAt = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const double gap = sinceTick.nsecsElapsed() / 1e6;
    if (gap > maxGap) {
      maxGap = gap;
      gapAt = clock.nsecsElapsed() / 1e6;
    }
    sinceTick.restart();
  });

  QEventLoop loop;
  QObject::connect(window.confirmWndCtl(), &VXConfirmExportWndCtl::saveFinished, &loop,
                   &QEventLoop::quit);
  clock.start();
  sinceTick.start();
  ticker.start();
  window.saveToFileDown();
  loop.exec();
  SaveRun run;
  run.ms = clock.nsecsElapsed() / 1e6;
  ticker.stop();
  // The library reload after the summary and the last status announcements count too.
  QCoreApplication::processEvents();
  run.maxGapMs = std::max(maxGap, sinceTick.nsecsElapsed() / 1e6);
  run.gapAtMs = maxGap >= sinceTick.nsecsElapsed() / 1e6 ? gapAt : clock.nsecsElapsed() / 1e6;
  run.saved = window.confirmWndCtl()->savedCount();
  return run;
}

double timeCliSet(const QString &cli, const QStringList &files, const QString &title) {
  QProcess proc;
  proc.setStandardOutputFile(QProcess::nullDevice());
  proc.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  proc.start(cli, QStringList{QStringLiteral("set"), QStringLiteral("-f"),
                              QStringLiteral("Title=") + title} +
                      files);
  if (!proc.waitForFinished(600000) || proc.exitStatus() != QProcess::NormalExit ||
      proc.exitCode() != 0)
    return -1;
  return clock.nsecsElapsed() / 1e6;
}

// The title on disk, read back through the factory.
QString titleOnDisk(const QString &path) {
  const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  return file ? file->title() : QString();
}

}  // namespace

int main(int argc, char **argv) {
  QTemporaryDir config;
  bench::prepareWindowedRun(config);
  QApplication app(argc, argv);

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"files", "Number of files in the library.", "N", "10000"});
  parser.addOption({"modified", "Number of them changed before each save.", "M", "1000"});
  parser.addOption({"runs", "Timed runs.", "R", "3"});
  parser.addOption({"cli", "Path of quillmark-cli.", "PATH",
                    QDir(QCoreApplication::applicationDirPath()).filePath("../cli/quillmark-cli")});
  parser.addOption({"format", "mp3, flac, m4a or ogg.", "format", "mp3"});
  parser.addOption({"cover", "Cover size in bytes (0: none).", "bytes", "81920"});
  parser.addOption({"dir", "Folder for the corpus (default: a temporary one).", "DIR"});
  parser.process(app);
  const int count = std::max(1, parser.value("files").toInt());
  const int modified = std::clamp(parser.value("modified").toInt(), 1, count);
  const int runs = std::max(1, parser.value("runs").toInt());
  const QString cli = parser.value("cli");
  if (!QFileInfo(cli).isExecutable()) {
    std::fprintf(stderr, "quillmark-cli not found at %s\n", qPrintable(cli));
    return 1;
  }

  QTemporaryDir tempCorpus;
  const QString base = parser.isSet("dir") ? parser.value("dir") : tempCorpus.path();
  const QString dir = QDir(base).filePath(QStringLiteral("library"));
  QStringList files, fresh;
  if (!writeCorpus(dir, QDir(base).filePath(QStringLiteral("first")), parser.value("format"), count,
                   modified, parser.value("cover").toLongLong(), &files, &fresh)) {
    std::fprintf(stderr, "cannot write the corpus in %s\n", qPrintable(base));
    return 1;
  }
  // The corpus's dirty pages would otherwise be written back during the first timed save
  // and slow its syncs down.
  ::sync();
  bench::warmCache(files + fresh);

  MainWndController window;
  window.show();
  QCoreApplication::processEvents();
  {
    QEventLoop loop;
    QObject::connect(window.libViewCtl(), &VXLibraryViewController::importFinished, &loop,
                     &QEventLoop::quit);
    window.loadMediasWithPaths({dir}, -1);
    loop.exec();
  }
  const QMKAudioFileList items = window.libViewCtl()->aryItems();
  if (items.size() != count) {
    std::fprintf(stderr, "imported %lld of %d files\n", qlonglong(items.size()), count);
    return 1;
  }
  const int step = count / modified;
  QStringList changed;
  for (int i = 0; i < items.size(); i += step) changed << items[i]->filePath();
  fresh = fresh.mid(0, changed.size());
  std::printf("library: %d files, %lld changed per save (every %d-th), load %.2f\n", count,
              qlonglong(changed.size()), step, bench::loadAverage());

  // The first save of a file as another program tagged it costs far more than later ones,
  // for the editor and the CLI alike: compare it on files neither has saved before.
  {
    const QString title = runTitle(0);
    const SaveRun run = timeSaveAll(window, step, title);
    const double cliTime = timeCliSet(cli, fresh, title);
    if (cliTime < 0 || run.saved != changed.size() || titleOnDisk(changed.last()) != title ||
        titleOnDisk(fresh.last()) != title) {
      std::fprintf(stderr, "first save failed: cli %.0f ms, saved %d\n", cliTime, run.saved);
      return 1;
    }
    std::printf(
        "first save: save all %.0f ms, cli set on fresh copies %.0f ms, ratio %.2f, longest "
        "main-thread gap %.1f ms (at %.0f ms)\n",
        run.ms, cliTime, run.ms / cliTime, run.maxGapMs, run.gapAtMs);
  }

  QList<double> saveMs, cliMs, ratios, gaps;
  for (int r = 0; r < runs; ++r) {
    // Two titles per run: the CLI and the window each change what the other wrote.
    const QString windowTitle = runTitle(2 * r + 1);
    const QString cliTitle = runTitle(2 * r + 2);
    double cliTime = 0;
    if (r % 2 == 1) cliTime = timeCliSet(cli, changed, cliTitle);
    const SaveRun run = timeSaveAll(window, step, windowTitle);
    const bool windowWrote = titleOnDisk(changed.last()) == windowTitle;
    if (r % 2 == 0) cliTime = timeCliSet(cli, changed, cliTitle);
    const bool cliWrote = titleOnDisk(changed.last()) == (r % 2 == 0 ? cliTitle : windowTitle);
    if (cliTime < 0 || !windowWrote || !cliWrote || run.saved != changed.size()) {
      std::fprintf(stderr, "run %d failed: cli %.0f ms, saved %d, on disk %d/%d\n", r + 1, cliTime,
                   run.saved, int(windowWrote), int(cliWrote));
      return 1;
    }
    std::printf(
        "run %d: save all %.0f ms, cli set %.0f ms, ratio %.2f, longest main-thread gap "
        "%.1f ms (at %.0f ms)\n",
        r + 1, run.ms, cliTime, run.ms / cliTime, run.maxGapMs, run.gapAtMs);
    std::fflush(stdout);
    saveMs << run.ms;
    cliMs << cliTime;
    ratios << run.ms / cliTime;
    gaps << run.maxGapMs;
  }
  std::printf(
      "later saves, median of %d: save all %.0f ms, quillmark-cli set %.0f ms, ratio %.2f (median "
      "of "
      "per-run ratios %.2f); longest main-thread gap %.1f ms (worst run)\n",
      runs, median(saveMs), median(cliMs), median(saveMs) / median(cliMs), median(ratios),
      *std::max_element(gaps.begin(), gaps.end()));
  return 0;
}
