// What the safe save costs against TagLib saving in place, in one run over three cases:
//   small  library-sized MP3s whose new title fits the tag's room;
//   big    50 MB MP3s whose new title fits;
//   grown  the same 50 MB MP3s given a cover larger than the tag's room, so the audio
//          must move (the safe save writes a new file; TagLib shifts the file in place);
//          a plain copy of each file into a new one shows what writing a new file costs
//          at the least.
// Each case times the audio-file objects (read beforehand, as the library holds them)
// against a bare TagLib loop, and also that loop with an fsync of each file it saved.
// The big files come in two identical sets, one for each side, so both start every
// round from the same state.
//
// Usage: SaveSafetyBench --work DIR [--small N] [--big M] [--big-mb MB] [--rounds R]
// DIR is filled with the files and emptied at the end.
#include <fcntl.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchCorpus.h"
#include "BenchTiming.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKSafeSave.h"

namespace {

using bench::best;
using bench::syncFile;
using bench::timeMs;

struct Side {
  QStringList paths;
  QList<QByteArray> names;
  std::vector<QMKAudioFilePtr> objects;
};

int gFailures = 0;

// Where a save's time goes: the time from each stage the safe save reports to the next
// (from the start of saveNew for the first), summed over the saves of one loop.
struct StageClock {
  QElapsedTimer timer;
  QString last = QStringLiteral("start");
  QMap<QString, double> ms;
  void start() {
    last = QStringLiteral("start");
    timer.start();
  }
  void mark(const char *stage) {
    const QString name = QString::fromLatin1(stage);
    ms[last + QStringLiteral(" -> ") + name] += double(timer.nsecsElapsed()) / 1e6;
    last = name;
    timer.start();
  }
};
StageClock *gClock = nullptr;

void bareSave(const QByteArray &name, const TagLib::String &title, const QByteArray *cover,
              bool sync) {
  TagLib::MPEG::File file(name.constData());
  TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
  tag->setTitle(title);
  if (cover) {
    tag->removeFrames("APIC");
    auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setMimeType("image/jpeg");
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setPicture(bench::bv(*cover));
    tag->addFrame(picture);
  }
  if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers)) ++gFailures;
  if (sync && !syncFile(name)) ++gFailures;
}

void oursSave(QMKAudioFile &file, const QString &path, const QString &title, const Artwork *cover) {
  file.setTitle(title);
  if (cover) file.setAlbumImg({*cover});
  file.setStatus(QMKAudioFile::Modified);
  QMKError error;
  if (gClock) gClock->start();
  const bool saved = file.saveNew(path, &error);
  if (gClock) gClock->mark("returned");
  if (!saved) {
    if (++gFailures <= 3)
      std::fprintf(stderr, "save failed: %s: %s\n", qPrintable(path), qPrintable(error.message));
  }
  file.setStatus(QMKAudioFile::AsOnDisk);
}

void readObjects(Side &side) {
  side.objects.clear();
  for (const QString &p : side.paths)
    side.objects.push_back(QMKAudioFileMgr::createAudioFileWithPath(p, true));
}

struct Figures {
  QList<double> bare, bareSync, ours, copy;
};

// Copies each file into a new file of the same folder, through a 1 MB buffer, with no sync
// and no check: the least that a save which keeps the original whole until the new file is
// complete must do. The copies' blocks are freed after the clock stops.
double copyLoop(const Side &side) {
  std::vector<int> copies;
  std::vector<char> buffer(1 << 20);
  const double ms = timeMs([&] {
    for (const QByteArray &name : side.names) {
      const int in = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
      const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(name)).path());
      const int out = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (in < 0 || out < 0) ++gFailures;
      ssize_t n = 0;
      for (off_t at = 0; in >= 0 && out >= 0; at += n) {
        n = ::pread(in, buffer.data(), buffer.size(), at);
        if (n <= 0) break;
        if (::pwrite(out, buffer.data(), size_t(n), at) != n) ++gFailures;
      }
      if (in >= 0) ::close(in);
      copies.push_back(out);
    }
  });
  for (int fd : copies)
    if (fd >= 0) ::close(fd);
  return ms;
}

void report(const char *name, qsizetype files, const Figures &f) {
  const double b = best(f.bare), s = best(f.bareSync), o = best(f.ours);
  std::printf(
      "  %-6s %5lld files  bare %9.1f ms (%8.1f us/file)  ours %9.1f ms (%8.1f us/file)"
      "  ratio %.2f\n",
      name, static_cast<long long>(files), b, b * 1000 / files, o, o * 1000 / files, o / b);
  std::printf("         bare+fsync %9.1f ms (%8.1f us/file)  ratio ours / bare+fsync %.2f\n", s,
              s * 1000 / files, o / s);
  if (!f.copy.isEmpty()) {
    const double c = best(f.copy);
    std::printf("         plain copy %9.1f ms (%8.1f us/file)  ratio plain copy / bare %.2f\n", c,
                c * 1000 / files, c / b);
  }
  for (const auto &[label, v] :
       {std::pair{"bare", &f.bare}, std::pair{"ours", &f.ours},
        std::pair{"bare+fsync", &f.bareSync}, std::pair{"plain copy", &f.copy}}) {
    if (v->isEmpty()) continue;
    std::printf("    %-12s", label);
    for (double ms : *v) std::printf(" %8.1f", ms);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"work", "Folder for the files (created, emptied at the end).", "dir"});
  parser.addOption({"small", "Number of small files.", "n", "2000"});
  parser.addOption({"big", "Number of big files on each side.", "m", "3"});
  parser.addOption({"big-mb", "Size of a big file in MB.", "mb", "50"});
  parser.addOption({"rounds", "Timed rounds of each case; the best counts.", "r", "3"});
  parser.addOption({"keep", "Keep the files."});
  parser.process(app);
  if (!parser.isSet("work")) parser.showHelp(1);
  const int smallCount = parser.value("small").toInt();
  const int bigCount = parser.value("big").toInt();
  const qint64 bigBytes = parser.value("big-mb").toLongLong() << 20;
  const int rounds = std::max(1, parser.value("rounds").toInt());

  QDir work(parser.value("work"));
  work.mkpath(QStringLiteral("."));
  const QString source = bench::defaultSource(QStringLiteral("mp3"));
  const QByteArray cover = bench::makeCover(80 * 1024);

  // Files.
  Side small;
  for (int i = 0; i < smallCount; ++i) {
    const QString path = work.filePath(QStringLiteral("small%1.mp3").arg(i, 5, 10, QChar('0')));
    if (!bench::makeTaggedFile(QStringLiteral("mp3"), source, path, i, cover)) return 1;
    small.paths << path;
  }
  QByteArray frames;
  {
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    frames = f.readAll();
  }
  const QString bigSource = work.filePath(QStringLiteral("big-source.mp3"));
  {
    QFile f(bigSource);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    for (qint64 written = 0; written < bigBytes; written += frames.size()) f.write(frames);
  }
  Side bigBare, bigOurs;
  for (int i = 0; i < bigCount; ++i)
    for (auto [side, prefix] : {std::pair{&bigBare, "bare"}, std::pair{&bigOurs, "ours"}}) {
      const QString path = work.filePath(QStringLiteral("%1-big%2.mp3").arg(prefix).arg(i));
      if (!bench::makeTaggedFile(QStringLiteral("mp3"), bigSource, path, i, cover)) return 1;
      side->paths << path;
    }
  QFile::remove(bigSource);
  for (Side *side : {&small, &bigBare, &bigOurs})
    for (const QString &p : side->paths) side->names << QFile::encodeName(p);
  // Covers that never fit: each round's is larger than the last by more than any room.
  std::vector<QByteArray> covers;
  std::vector<Artwork> artworks;
  for (int r = 0; r <= rounds; ++r) {
    covers.push_back(bench::makeCover(200 * 1024 * (r + 1), quint32(r + 1)));
    artworks.push_back(Artwork::fromData(covers.back()));
  }

  for (Side *side : {&small, &bigBare, &bigOurs}) {
    bench::warmCache(side->paths);
    readObjects(*side);
  }
  ::sync();
  std::printf("save safety: load %.2f, %d rounds, big files %lld MB\n", bench::loadAverage(),
              rounds, static_cast<long long>(bigBytes >> 20));

  char letter = 'B';
  auto nextLetter = [&] {
    letter = letter == 'Z' ? 'B' : char(letter + 1);
    return letter;
  };
  auto titleLoop = [&](Side &side, int which) {  // 0 bare, 1 bare+fsync, 2 ours
    const char v = nextLetter();
    const double ms = timeMs([&] {
      for (qsizetype i = 0; i < side.paths.size(); ++i) {
        const QString title = bench::title(int(i), v);
        if (which == 2)
          oursSave(*side.objects[size_t(i)], side.paths[i], title, nullptr);
        else
          bareSave(side.names[i], bench::ts(title), nullptr, which == 1);
      }
    });
    ::sync();
    return ms;
  };

  // The first save through the objects may lay the tags out anew.
  titleLoop(small, 2);
  titleLoop(bigOurs, 2);
  titleLoop(small, 0);
  titleLoop(bigBare, 0);
  QCoreApplication::processEvents();

  Figures smallFit, bigFit, bigGrown;
  for (int r = 0; r < rounds; ++r) {
    smallFit.bare << titleLoop(small, 0);
    smallFit.ours << titleLoop(small, 2);
    smallFit.bareSync << titleLoop(small, 1);
    bigFit.bare << titleLoop(bigBare, 0);
    bigFit.ours << titleLoop(bigOurs, 2);
    bigFit.bareSync << titleLoop(bigBare, 1);
    QCoreApplication::processEvents();
  }
  // Grown: round r gives both sides cover r; bare+fsync runs on the bare side with the
  // next cover, so every save of every loop must move the audio.
  for (int r = 0; r < rounds; ++r) {
    const int half = r;  // cover index for this round
    const char v = nextLetter();
    bigGrown.bare << timeMs([&] {
      for (qsizetype i = 0; i < bigBare.paths.size(); ++i)
        bareSave(bigBare.names[i], bench::ts(bench::title(int(i), v)), &covers[size_t(half)],
                 false);
    });
    ::sync();
    StageClock clock;
    gClock = &clock;
    QMKSafeSave::setStageHookForTesting([&](const char *stage) { clock.mark(stage); });
    bigGrown.ours << timeMs([&] {
      for (qsizetype i = 0; i < bigOurs.paths.size(); ++i)
        oursSave(*bigOurs.objects[size_t(i)], bigOurs.paths[i], bench::title(int(i), v),
                 &artworks[size_t(half)]);
    });
    QMKSafeSave::setStageHookForTesting({});
    gClock = nullptr;
    bigGrown.copy << copyLoop(bigBare);
    ::sync();
    std::printf("  grown, ours, round %d: %.1f ms;", r, bigGrown.ours.last());
    for (auto it = clock.ms.cbegin(); it != clock.ms.cend(); ++it)
      std::printf(" [%s] %.1f", qPrintable(it.key()), it.value());
    std::printf("\n");
    ::sync();
    QCoreApplication::processEvents();
  }
  // bare+fsync needs files that grow again: a further cover, larger than all before.
  for (int r = 0; r < rounds; ++r) {
    const QByteArray larger = bench::makeCover(200 * 1024 * (rounds + 1 + r), quint32(50 + r));
    const char v = nextLetter();
    bigGrown.bareSync << timeMs([&] {
      for (qsizetype i = 0; i < bigBare.paths.size(); ++i)
        bareSave(bigBare.names[i], bench::ts(bench::title(int(i), v)), &larger, true);
    });
    ::sync();
  }

  report("small", small.paths.size(), smallFit);
  report("big", bigOurs.paths.size(), bigFit);
  report("grown", bigOurs.paths.size(), bigGrown);
  if (gFailures) std::printf("  %d saves failed\n", gFailures);
  std::printf("  load at end %.2f\n", bench::loadAverage());

  if (!parser.isSet("keep"))
    for (Side *side : {&small, &bigBare, &bigOurs})
      for (const QString &p : side->paths) QFile::remove(p);
  return 0;
}
