// Library import benchmark: imports a corpus of copies of one MP3 through the editor's
// import path with the main event loop running, and compares the wall time with
// `quillmark-cli dump` over the same files and with a plain loop over the factory. A 5 ms
// timer on the main thread records the longest stall while the import runs. Then times a
// search and a sort command over 10,000 and 100,000 library items. The library keeps its
// search and sort keys once taken, until tags change, so the first round of each, which
// takes them, is reported apart from the rounds after it.
//
// Usage: ImportBench [--files N] [--runs R] [--cli PATH] [--fixture MP3] [--lists-only]
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "BenchTiming.h"
#include "library/MainWndController.h"
#include "library/VXLibraryViewController.h"
#include "platform/UserDefaults.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace {

using bench::median;

struct ImportRun {
  double ms = 0;
  double maxGapMs = 0;
  int items = 0;
};

// One import into a fresh main window, timed from the call to the completion step.
ImportRun timeImport(const QString &folder) {
  MainWndController window;
  window.show();
  QCoreApplication::processEvents();
  VXLibraryViewController *lib = window.libViewCtl();

  QElapsedTimer sinceTick;
  double maxGap = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    maxGap = std::max(maxGap, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
  });

  QEventLoop loop;
  QObject::connect(lib, &VXLibraryViewController::importFinished, &loop, &QEventLoop::quit);
  QElapsedTimer clock;
  clock.start();
  sinceTick.start();
  ticker.start();
  lib->loadMediasWithPaths({folder}, -1);
  loop.exec();
  ImportRun run;
  run.ms = clock.nsecsElapsed() / 1e6;
  ticker.stop();
  // The gap a 5 ms timer cannot avoid is not a stall.
  run.maxGapMs = maxGap;
  run.items = int(lib->aryItems().size());
  return run;
}

double timeCliDump(const QString &cli, const QStringList &files) {
  QProcess proc;
  proc.setStandardOutputFile(QProcess::nullDevice());
  proc.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  proc.start(cli, QStringList{QStringLiteral("dump")} + files);
  if (!proc.waitForFinished(600000) || proc.exitStatus() != QProcess::NormalExit) return -1;
  return clock.nsecsElapsed() / 1e6;
}

double timeFactoryLoop(const QStringList &files) {
  QElapsedTimer clock;
  clock.start();
  int made = 0;
  for (const QString &path : files)
    made += QMKAudioFileMgr::createAudioFileWithPath(path, true) ? 1 : 0;
  const double ms = clock.nsecsElapsed() / 1e6;
  return made == files.size() ? ms : -1;
}

// count distinct objects over the corpus paths, with varied field values (nothing read).
QMKAudioFileList makeItems(const QStringList &files, int count) {
  static const char *words[] = {"Night",   "River", "Blue",   "Gold",  "Echo",  "Static",
                                "Lantern", "Paper", "Velvet", "North", "Ember", "Glass"};
  QRandomGenerator rng(42);
  QMKAudioFileList items;
  items.reserve(count);
  for (int i = 0; i < count; ++i) {
    auto item = QMKAudioFileMgr::createAudioFileWithPath(files[i % files.size()], false);
    if (!item) continue;
    const auto w = [&] { return QString::fromLatin1(words[rng.bounded(12)]); };
    item->setTitle(w() + QLatin1Char(' ') + w() + QStringLiteral(" %1").arg(rng.bounded(1000)));
    item->setArtist(QStringLiteral("%1 %2").arg(w()).arg(rng.bounded(5000)));
    item->setAlbum(w() + QStringLiteral(" Sessions"));
    item->setGenre(rng.bounded(4) == 0 ? QStringLiteral("Classic Rock") : QStringLiteral("Jazz"));
    items.append(item);
  }
  return items;
}

// Times a search and a sort command over one list in a main window of its own.
class ListTimes {
 public:
  explicit ListTimes(const QMKAudioFileList &items) {
    window_.show();
    lib_ = window_.libViewCtl();
    lib_->setAryItems(items);
    QCoreApplication::processEvents();
  }

  void round(int r) {
    lib_->setSearchCategoryFrom(lib_->searchMenuItem(2));  // artist
    lib_->searchField()->setText(QStringLiteral("ember 1"));
    QElapsedTimer clock;
    clock.start();
    lib_->searchKeywordChanged();
    search << clock.nsecsElapsed() / 1e6;
    matches = int(lib_->filteredItems().size());
    lib_->searchField()->clear();
    lib_->searchKeywordChanged();
    QCoreApplication::processEvents();

    clock.restart();
    lib_->sortStyleChanged(r % 2 == 0 ? 100 : 201);  // title up, artist down
    sort << clock.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
  }

  QList<double> search, sort;
  int matches = 0;

 private:
  MainWndController window_;
  VXLibraryViewController *lib_ = nullptr;
};

double best(const QList<double> &v) {
  return *std::min_element(v.begin(), v.end());
}

// Each list is timed in rounds of its own, one after the other, so each round finds what
// the one before it left in the caches, as a user's next command would.
void timeSearchAndSort(const QStringList &files) {
  ListTimes small(makeItems(files, 10000));
  for (int r = 0; r < 25; ++r) small.round(r);
  ListTimes large(makeItems(files, 100000));
  for (int r = 0; r < 25; ++r) large.round(r);
  // Medians of the rounds, and the best round, which a busy machine disturbs least.
  std::printf(
      "search, 10,000 items: %.2f ms (best %.2f, %d matches); 100,000 items: %.2f ms "
      "(best %.2f, %d matches); ratio %.1f (best %.1f)\n",
      median(small.search), best(small.search), small.matches, median(large.search),
      best(large.search), large.matches, median(large.search) / median(small.search),
      best(large.search) / best(small.search));
  std::printf(
      "sort command, 10,000 items: %.2f ms (best %.2f); 100,000 items: %.2f ms "
      "(best %.2f); ratio %.1f (best %.1f)\n",
      median(small.sort), best(small.sort), median(large.sort), best(large.sort),
      median(large.sort) / median(small.sort), best(large.sort) / best(small.sort));
  std::printf(
      "first round (keys taken): search %.1f ms / %.1f ms, sort command %.1f ms / %.1f ms "
      "(10,000 / 100,000 items)\n",
      small.search.first(), large.search.first(), small.sort.first(), large.sort.first());
}

// Imports the corpus runs times, each time against the CLI's dump and the factory loop.
void timeImports(const QStringList &files, const QString &folder, const QString &cli, int runs) {
  QList<double> importMs, gaps, cliMs, loopMs;
  int imported = 0;
  const bool haveCli = QFileInfo(cli).isExecutable();
  for (int r = 0; r < runs; ++r) {
    const ImportRun run = timeImport(folder);
    importMs << run.ms;
    gaps << run.maxGapMs;
    imported = run.items;
    if (haveCli) cliMs << timeCliDump(cli, files);
    loopMs << timeFactoryLoop(files);
  }
  std::printf("import through loadMediasWithPaths: %.0f ms median of %d (%d items)\n",
              median(importMs), runs, imported);
  std::printf("longest main-thread gap during import (5 ms timer): %.1f ms (worst run)\n",
              *std::max_element(gaps.begin(), gaps.end()));
  if (haveCli)
    std::printf("quillmark-cli dump of the same files: %.0f ms median -> import/dump = %.2f\n",
                median(cliMs), median(importMs) / median(cliMs));
  else
    std::printf("quillmark-cli not found at %s: dump not timed\n", qPrintable(cli));
  std::printf(
      "factory loop (createAudioFileWithPath, read): %.0f ms median -> import/loop = %.2f\n",
      median(loopMs), median(importMs) / median(loopMs));
}

}  // namespace

int main(int argc, char **argv) {
  QTemporaryDir config;
  bench::prepareWindowedRun(config);
  QApplication app(argc, argv);

  const QString here = QFileInfo(QStringLiteral(__FILE__)).absolutePath();
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"files", "Number of files in the corpus.", "N", "10000"});
  parser.addOption({"runs", "Timed runs of each measurement.", "R", "3"});
  parser.addOption({"cli", "Path of quillmark-cli.", "PATH",
                    QDir(QCoreApplication::applicationDirPath()).filePath("../cli/quillmark-cli")});
  parser.addOption({"lists-only", "Time only the search and the sort command."});
  parser.addOption({"fixture", "MP3 file copied into the corpus.", "MP3",
                    here + QStringLiteral("/../tests/fixtures/mp3/id3v24.mp3")});
  parser.process(app);
  const int count = parser.value("files").toInt();
  const int runs = std::max(1, parser.value("runs").toInt());
  const QString cli = parser.value("cli");

  QTemporaryDir corpus;
  QStringList files;
  files.reserve(count);
  const QByteArray bytes = [&] {
    QFile f(parser.value("fixture"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  if (bytes.isEmpty()) {
    std::fprintf(stderr, "cannot read the fixture %s\n", qPrintable(parser.value("fixture")));
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    const QString path =
        corpus.filePath(QStringLiteral("track%1.mp3").arg(i, 5, 10, QLatin1Char('0')));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
    files << path;
  }
  std::printf("corpus: %d copies of %s (%lld bytes each)\n", count,
              qPrintable(QFileInfo(parser.value("fixture")).fileName()), qlonglong(bytes.size()));

  // Warm the page cache and the factory once so every measurement reads from memory.
  timeFactoryLoop(files);
  if (!parser.isSet("lists-only")) timeImports(files, corpus.path(), cli, runs);

  timeSearchAndSort(files);
  return 0;
}
