// The batch tools on 10,000 files: the rename against a bare loop of rename(2) calls plus
// one tag read per file, with the longest stall of the main thread while it runs; and find
// and replace over the values of 10,000 files (before any save).
//   BatchBench [FILES]   (default 10000)
#include <stdio.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchTiming.h"
#include "editing/engine/VXFindReplace.h"
#include "editing/engine/VXRenameEngine.h"
#include "editing/engine/VXRenameJob.h"
#include "editing/engine/VXRenameNameBuilder.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace {

QString fixtureDir() {
  const QString source = qEnvironmentVariable("QMK_SOURCE_DIR");
  if (!source.isEmpty()) return source + "/tests/fixtures";
  return QCoreApplication::applicationDirPath() + "/../../../tests/fixtures";
}

// count copies of a tagged MP3 named f0.mp3 ... in a new folder under dir.
QStringList makeFiles(const QTemporaryDir &dir, const QString &folder, int count,
                      const QByteArray &bytes) {
  QDir().mkpath(dir.filePath(folder));
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    const QString path = dir.filePath(QStringLiteral("%1/f%2.mp3").arg(folder).arg(i));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
    paths << path;
  }
  return paths;
}

QList<QMKAudioFilePtr> readAll(const QStringList &paths) {
  QList<QMKAudioFilePtr> files;
  for (const QString &p : paths) files << QMKAudioFileMgr::createAudioFileWithPath(p, true);
  return files;
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? atoi(argv[1]) : 10000;
  QFile fixture(fixtureDir() + "/mp3/id3v24.mp3");
  if (!fixture.open(QIODevice::ReadOnly)) qFatal("no fixture at %s", qPrintable(fixture.fileName()));
  const QByteArray bytes = fixture.readAll();
  QTemporaryDir dir;
  printf("%d MP3 files of %lld bytes in %s\n", count, qlonglong(bytes.size()), qPrintable(dir.path()));

  // Baseline: read the tags once, then rename(2) each file to its new name.
  {
    const QStringList paths = makeFiles(dir, "bare", count, bytes);
    double readMs = 0, renameMs = 0;
    QList<QMKAudioFilePtr> files;
    readMs = bench::timeMs([&] { files = readAll(paths); });
    renameMs = bench::timeMs([&] {
      for (int i = 0; i < count; ++i) {
        const QString target = QStringLiteral("%1/%2 - new%3.mp3")
                                   .arg(dir.filePath("bare"), files[i]->title())
                                   .arg(i);
        if (::rename(QFile::encodeName(paths[i]).constData(), QFile::encodeName(target).constData()) != 0)
          qFatal("rename failed");
      }
    });
    printf("bare loop: read tags %.0f ms + rename(2) %.0f ms = %.0f ms\n", readMs, renameMs,
           readMs + renameMs);
  }

  // The window's path: names built on the main thread, renamed on the worker, each file
  // re-read there and taken over by the main thread in batches.
  {
    const QStringList paths = makeFiles(dir, "window", count, bytes);
    const QList<QMKAudioFilePtr> files = readAll(paths);  // the library holds them already
    QList<VXRenameJob::Item> items;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count; ++i)
      items.append({files[i], VXRenameNameBuilder::buildStem(
                                  QStringLiteral("Title, - new,Filename"), *files[i], "x")});
    const double namesMs = total.nsecsElapsed() / 1e6;
    VXRenameJob job;
    QEventLoop loop;
    // The longest gap between two ticks of a 5 ms timer: how long the main thread stalled.
    QElapsedTimer sinceTick;
    double worstGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      worstGap = std::max(worstGap, sinceTick.nsecsElapsed() / 1e6);
      sinceTick.restart();
    });
    int renamed = 0;
    job.start(items, QString(), {}, [&](const QList<VXRenameJob::Outcome> &outcomes) {
      for (const auto &o : outcomes) renamed += o.result.status == VXRenameEngine::Status::Renamed;
      loop.quit();
    });
    sinceTick.start();
    ticker.start();
    loop.exec();
    const double ms = total.nsecsElapsed() / 1e6;
    printf("window rename: %.0f ms (names %.0f ms), %d renamed, longest main-thread stall %.1f ms\n",
           ms, namesMs, renamed, worstGap);
  }

  // The command line's path without the re-read: the engine alone.
  {
    const QStringList paths = makeFiles(dir, "engine", count, bytes);
    VXRenameEngine engine;
    const double ms = bench::timeMs([&] {
      for (int i = 0; i < count; ++i) engine.renameOne(paths[i], QStringLiteral("new%1").arg(i));
    });
    printf("engine alone (no tag read): %.0f ms\n", ms);
  }

  // Find and replace over the values of count files, in memory.
  {
    QList<QMKAudioFilePtr> files;
    for (int i = 0; i < count; ++i) {
      auto f = std::make_shared<QMKAudioFile>();
      f->setTitle(QStringLiteral("Song number %1 of the album").arg(i));
      f->setArtist(QStringLiteral("The Band %1").arg(i % 50));
      f->setAlbum(QStringLiteral("Album %1").arg(i % 200));
      f->setAlbumArtist(QStringLiteral("The Band"));
      f->setGenre(QStringLiteral("Rock"));
      f->setComment(QStringLiteral("Ripped in 2019, track %1 of 12").arg(i % 12));
      f->setLyric(QString("All the words of a song, line after line\n").repeated(20));
      f->setTrack(QStringLiteral("%1/12").arg(i % 12 + 1));
      f->setDate(QStringLiteral("2019"));
      f->setComposer(QStringLiteral("Somebody"));
      f->dicCustomTags().insert(QStringLiteral("MOOD"), QStringLiteral("calm"));
      files << f;
    }
    struct Mode {
      const char *name;
      VXFindReplace::Options options;
    };
    QList<Mode> modes(3);
    modes[0] = {"plain", {}};
    modes[0].options.find = "the";
    modes[0].options.replace = "THE";
    modes[1] = {"plain, ignoring case", modes[0].options};
    modes[1].options.caseInsensitive = true;
    modes[2] = {"regular expression [0-9]+", {}};
    modes[2].options.find = "[0-9]+";
    modes[2].options.replace = "#";
    modes[2].options.regex = true;
    for (const Mode &m : modes) {
      const VXFindReplace replacer(m.options);
      int changed = 0;
      const double ms = bench::timeMs([&] {
        for (const auto &f : files) changed += !replacer.applyFindReplaceToFile(*f).isEmpty();
      });
      printf("find and replace (%s): %.0f ms over %d files, %d changed\n", m.name, ms, count,
             changed);
    }
  }
  return 0;
}
