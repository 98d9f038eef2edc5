// MP3 read benchmark: creating and reading audio-file objects through QMKAudioFileMgr
// against a bare TagLib loop that reads the same things (audio properties, every tag and
// frame as UTF-8 text, the picture bytes) from the same files, and the memory that 10,000
// read objects hold. Make the corpus with MakeMp3Corpus first.
//
// Usage: Mp3ReadBench --dir CORPUS [--rounds R] [--hold N]
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/tfilestream.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKTagPictureSource.h"

namespace {

// kB figures of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char *field) {
  // Reads the status file line by line. Returns -1 when the file cannot be read or the field is
  // absent.
  std::ifstream status("/proc/self/status");
  std::string line;
  // The colon is part of the prefix, so a field only matches its exact name and not a longer name
  // that begins the same way.
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

// Starts a new peak: the kernel's high-water mark drops to the current RSS.
void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Being volatile, the accumulated sums are stored, so the reads that produce them cannot be
// dropped as unused work.
volatile quint64 gSink = 0;

quint64 bareRead(const QByteArray &name) {
  // The stream is opened read-only. The file is then read with the default ID3v2 frame factory and
  // with its audio properties.
  TagLib::FileStream stream(name.constData(), true);
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true);
  // Every value read is folded into this sum, so each string conversion and each picture copy has
  // a use.
  quint64 sum = 0;
  if (const auto *p = file.audioProperties())
    sum += p->lengthInSeconds() + p->bitrate() + p->sampleRate() + p->channels();
  if (file.hasID3v1Tag()) {
    TagLib::ID3v1::Tag *t = file.ID3v1Tag();
    // to8Bit(true) converts to UTF-8, matching the text form the objects are compared with.
    for (const TagLib::String &s : {t->title(), t->artist(), t->album(), t->comment(), t->genre()})
      sum += s.to8Bit(true).size();
    sum += t->year() + t->track();
  }
  if (file.hasAPETag())
    for (const auto &[key, item] : file.APETag()->itemListMap())
      sum += key.to8Bit(true).size() + item.values().toString().to8Bit(true).size() +
             item.binaryData().size();
  if (file.hasID3v2Tag()) {
    for (TagLib::ID3v2::Frame *frame : file.ID3v2Tag()->frameList()) {
      // For a picture, this counts its bytes and reads its first byte, so the data is actually
      // touched. An empty picture adds 0.
      if (auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame)) {
        const TagLib::ByteVector bytes = picture->picture();
        sum += bytes.size() + (bytes.isEmpty() ? 0 : quint8(bytes[0]));
      } else {
        sum += frame->toString().to8Bit(true).size();
      }
    }
  }
  return sum;
}

double timeBare(const QList<QByteArray> &names) {
  QElapsedTimer timer;
  timer.start();
  quint64 sum = 0;
  for (const QByteArray &name : names) sum += bareRead(name);
  // Folding the sum into gSink keeps the whole loop observable. This happens before the elapsed
  // time is taken.
  gSink = gSink + sum;
  return double(timer.nsecsElapsed()) / 1e6;
}

double timeObjects(const QStringList &paths, std::vector<QMKAudioFilePtr> *held) {
  // Clearing destroys the previous round's objects before the timer starts, so destruction is
  // never part of the measured time.
  held->clear();
  // Reserving up front keeps the vector's reallocations out of the timing.
  held->reserve(size_t(paths.size()));
  QElapsedTimer timer;
  timer.start();
  for (const QString &path : paths)
    held->push_back(QMKAudioFileMgr::createAudioFileWithPath(path, true));
  return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"dir", "Corpus folder (MakeMp3Corpus).", "dir"});
  parser.addOption({"rounds", "Timed rounds of each loop; the best counts.", "r", "3"});
  parser.addOption({"hold", "Objects held for the memory figure.", "n", "10000"});
  parser.process(app);
  if (!parser.isSet("dir")) parser.showHelp(1);

  QStringList paths;
  const QDir dir(parser.value("dir"));
  // Only regular files matching *.mp3 are taken, sorted by name.
  for (const QString &name : dir.entryList({"*.mp3"}, QDir::Files, QDir::Name))
    paths << dir.filePath(name);
  if (paths.isEmpty()) {
    std::fprintf(stderr, "no MP3 files in %s\n", qPrintable(dir.path()));
    return 1;
  }
  QList<QByteArray> names;
  // Names are encoded to bytes once here, outside any timed loop.
  for (const QString &p : paths) names << QFile::encodeName(p);
  const int rounds = std::max(1, parser.value("rounds").toInt());
  // The hold count is capped at the number of files found.
  const int hold = std::min<int>(int(paths.size()), parser.value("hold").toInt());

  // Both loops read from the page cache, and each has run its one-time set-up.
  for (const QString &p : paths) {
    QFile f(p);
    // Reads every file once so later loops find it in the page cache. The byte count goes to gSink
    // so the read is kept.
    if (f.open(QIODevice::ReadOnly)) gSink = gSink + quint64(f.readAll().size());
  }
  std::vector<QMKAudioFilePtr> held;
  // Each warm-up takes at most the first 100 files, fewer if the corpus is smaller.
  timeBare(names.mid(0, 100));
  timeObjects(paths.mid(0, 100), &held);
  held.clear();

  // Memory: the peak above the resting state while the objects are created and held.
  resetPeak();
  const long restKb = statusKb("VmRSS");
  const double holdMs = timeObjects(paths.mid(0, hold), &held);
  const long peakKb = statusKb("VmHWM");
  const long heldKb = statusKb("VmRSS");
  qsizetype pictures = 0;
  // Asks every held object for its picture and adds up the sizes. The fetch count is read after
  // these calls.
  for (const auto &f : held) pictures += f->albumImg().size();
  const quint64 fetches = QMKTagPictureSource::fetchCount();
  held.clear();
  // shrink_to_fit also frees the vector's storage before the timed rounds.
  held.shrink_to_fit();

  QList<double> bare, objects;
  // Bare and object loops alternate within each round, so both see the machine in a similar state.
  for (int r = 0; r < rounds; ++r) {
    bare << timeBare(names);
    objects << timeObjects(paths, &held);
    held.clear();
  }
  const double bestBare = *std::min_element(bare.begin(), bare.end());
  const double bestObjects = *std::min_element(objects.begin(), objects.end());

  std::printf("files: %lld, rounds: %d\n", static_cast<long long>(paths.size()), rounds);
  std::printf("bare TagLib read:          %9.1f ms  (%.1f us/file)\n", bestBare,
              bestBare * 1000 / paths.size());
  std::printf("QMKAudioFileMgr objects:   %9.1f ms  (%.1f us/file)\n", bestObjects,
              bestObjects * 1000 / paths.size());
  std::printf("ratio objects / bare:      %9.2f\n", bestObjects / bestBare);
  std::printf("all rounds (ms): bare");
  for (double v : bare) std::printf(" %.0f", v);
  std::printf(", objects");
  for (double v : objects) std::printf(" %.0f", v);
  std::printf("\n");
  std::printf("holding %d objects (%lld pictures, %llu picture fetches): read in %.1f ms\n", hold,
              static_cast<long long>(pictures), static_cast<unsigned long long>(fetches), holdMs);
  std::printf("  RSS at rest %.1f MB, peak %.1f MB, held %.1f MB\n", restKb / 1024.0,
              peakKb / 1024.0, heldKb / 1024.0);
  // The growth is in kB, so dividing by the held count gives KB per object. For example, 200,000
  // kB over 10,000 objects is 20 KB each.
  std::printf("  peak RSS growth: %.1f MB (%.1f KB per object)\n", (peakKb - restKb) / 1024.0,
              double(peakKb - restKb) / hold);
  return 0;
}
