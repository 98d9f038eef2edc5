// Read and save benchmark of one format against bare TagLib loops over the same files.
//
// Read: audio-file objects made by QMKAudioFileMgr against a TagLib loop that reads the
// same things (audio properties, every tag field as UTF-8 text, the picture bytes).
// Save: change the title of every file and save it, through the objects (read beforehand,
// as the library holds them) against a TagLib loop that opens each file, sets the title and
// saves. A third loop adds an fsync to the bare save: the safe save syncs what it writes.
// Titles keep their length, so every save fits the tag's room.
//
// Usage: FormatBench --dir CORPUS --format mp3|flac|m4a|ogg [--rounds R] [--read] [--save]
// (MakeTagCorpus writes a corpus.)
#include <fcntl.h>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "BenchCorpus.h"
#include "BenchTiming.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKNestingScan.h"
#include "tagmodel/QMKSafeSave.h"

namespace {

using bench::best;
using bench::median;
using bench::printRounds;
using bench::syncFile;
using bench::timeMs;

volatile quint64 gSink = 0;

quint64 textSize(const TagLib::String &s) {
  return s.to8Bit(true).size();
}

quint64 readID3v2(TagLib::ID3v2::Tag *tag) {
  quint64 sum = 0;
  for (TagLib::ID3v2::Frame *frame : tag->frameList()) {
    if (auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame)) {
      const TagLib::ByteVector bytes = picture->picture();
      sum += bytes.size() + (bytes.isEmpty() ? 0 : quint8(bytes[0]));
    } else {
      sum += textSize(frame->toString());
    }
  }
  return sum;
}

quint64 readXiph(TagLib::Ogg::XiphComment *comment) {
  quint64 sum = 0;
  for (const auto &[name, values] : comment->fieldListMap())
    sum += textSize(name) + textSize(values.toString());
  return sum;
}

quint64 readPictures(const TagLib::List<TagLib::FLAC::Picture *> &pictures) {
  quint64 sum = 0;
  for (const TagLib::FLAC::Picture *p : pictures) {
    const TagLib::ByteVector bytes = p->data();
    sum += bytes.size() + (bytes.isEmpty() ? 0 : quint8(bytes[0]));
  }
  return sum;
}

quint64 readProperties(const TagLib::AudioProperties *p) {
  return p ? quint64(p->lengthInMilliseconds() + p->bitrate() + p->sampleRate() + p->channels())
           : 0;
}

quint64 bareRead(const QString &format, const QByteArray &name) {
  TagLib::FileStream stream(name.constData(), true);
  quint64 sum = 0;
  if (format == u"mp3") {
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true);
    sum += readProperties(file.audioProperties());
    if (file.hasID3v1Tag()) sum += textSize(file.ID3v1Tag()->title());
    if (file.hasAPETag())
      for (const auto &[key, item] : file.APETag()->itemListMap())
        sum += textSize(key) + textSize(item.values().toString()) + item.binaryData().size();
    if (file.hasID3v2Tag()) sum += readID3v2(file.ID3v2Tag());
  } else if (format == u"flac") {
    TagLib::FLAC::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), true);
    sum += readProperties(file.audioProperties());
    if (file.hasID3v1Tag()) sum += textSize(file.ID3v1Tag()->title());
    if (file.hasXiphComment()) sum += readXiph(file.xiphComment());
    if (file.hasID3v2Tag()) sum += readID3v2(file.ID3v2Tag());
    sum += readPictures(file.pictureList());
  } else if (format == u"m4a") {
    TagLib::MP4::File file(&stream, true);
    sum += readProperties(file.audioProperties());
    if (file.hasMP4Tag())
      for (const auto &[key, item] : file.tag()->itemMap()) {
        sum += textSize(key) + textSize(item.toStringList().toString());
        for (const auto &cover : item.toCoverArtList()) {
          const TagLib::ByteVector bytes = cover.data();
          sum += bytes.size() + (bytes.isEmpty() ? 0 : quint8(bytes[0]));
        }
      }
  } else if (format == u"ogg") {
    TagLib::Ogg::Vorbis::File file(&stream, true);
    sum += readProperties(file.audioProperties());
    if (file.tag()) sum += readXiph(file.tag()) + readPictures(file.tag()->pictureList());
  }
  return sum;
}

bool bareSave(const QString &format, const QByteArray &name, const TagLib::String &title) {
  if (format == u"mp3") {
    TagLib::MPEG::File file(name.constData());
    file.ID3v2Tag(true)->setTitle(title);
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
  }
  if (format == u"flac") {
    TagLib::FLAC::File file(name.constData());
    file.xiphComment(true)->setTitle(title);
    return file.save();
  }
  if (format == u"m4a") {
    TagLib::MP4::File file(name.constData());
    file.tag()->setTitle(title);
    return file.save();
  }
  TagLib::Ogg::Vorbis::File file(name.constData());
  file.tag()->setTitle(title);
  return file.save();
}

// One line: the best round of each loop per file, and the ratio of best and of medians.
void printComparison(const char *what, const QList<double> &bare, const QList<double> &ours,
                     qsizetype n) {
  std::printf(
      "  %-6s bare %8.1f ms (%6.1f us/file)  ours %8.1f ms (%6.1f us/file)  "
      "ratio %.2f (median %.2f)\n",
      what, best(bare), best(bare) * 1000 / n, best(ours), best(ours) * 1000 / n,
      best(ours) / best(bare), median(ours) / median(bare));
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"dir", "Corpus folder (MakeTagCorpus).", "dir"});
  parser.addOption({"format", "mp3, flac, m4a or ogg.", "format", "flac"});
  parser.addOption({"rounds", "Timed rounds of each loop; the best counts.", "r", "5"});
  parser.addOption({"read", "Run the read benchmark."});
  parser.addOption({"save", "Run the save benchmark."});
  parser.addOption({"stages", "After the save rounds, show where a save's time goes."});
  parser.process(app);
  if (!parser.isSet("dir")) parser.showHelp(1);
  const QString format = parser.value("format");
  const bool runRead = parser.isSet("read") || !parser.isSet("save");
  const bool runSave = parser.isSet("save") || !parser.isSet("read");
  const int rounds = std::max(1, parser.value("rounds").toInt());

  const QStringList paths = bench::corpusFiles(parser.value("dir"), format);
  if (paths.isEmpty()) {
    std::fprintf(stderr, "no %s files in %s\n", qPrintable(format),
                 qPrintable(parser.value("dir")));
    return 1;
  }
  QList<QByteArray> names;
  for (const QString &p : paths) names << QFile::encodeName(p);
  const qsizetype n = paths.size();
  bench::warmCache(paths);
  std::printf("%s: %lld files, %d rounds, load %.2f\n", qPrintable(format),
              static_cast<long long>(n), rounds, bench::loadAverage());

  std::vector<QMKAudioFilePtr> objects;
  auto readObjects = [&] {
    objects.clear();
    objects.reserve(size_t(n));
    for (const QString &p : paths)
      objects.push_back(QMKAudioFileMgr::createAudioFileWithPath(p, true));
  };
  auto readBare = [&] {
    quint64 sum = 0;
    for (const QByteArray &name : names) sum += bareRead(format, name);
    gSink = gSink + sum;
  };

  if (runRead) {
    QList<double> bare, ours;
    timeMs(readBare);  // one-time set-up of both
    timeMs(readObjects);
    for (int r = 0; r < rounds; ++r) {
      bare << timeMs(readBare);
      ours << timeMs(readObjects);
      objects.clear();
      QCoreApplication::processEvents();
    }
    printComparison("read", bare, ours, n);
    printRounds("bare", bare);
    printRounds("ours", ours);

    // The checks made before TagLib parses (regular file, nesting): the safe opening of
    // every file against a plain one.
    const int fileType = format == u"mp3"    ? QMKAudioFile::MPEG
                         : format == u"flac" ? QMKAudioFile::FLAC
                         : format == u"m4a"  ? QMKAudioFile::MP4
                                             : QMKAudioFile::Ogg;
    auto openPlain = [&] {
      for (const QByteArray &name : names) {
        TagLib::FileStream stream(name.constData(), true);
        gSink = gSink + quint64(stream.length());
      }
    };
    auto openChecked = [&] {
      for (const QString &p : paths) {
        const auto stream = QMKFileOpening::openForReading(p, fileType, nullptr);
        gSink = gSink + quint64(stream ? stream->length() : 0);
      }
    };
    // CPU time of this thread: on a loaded machine wall time mostly measures waiting.
    const auto cpuMs = [](const std::function<void()> &fn) {
      timespec a{}, b{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
      fn();
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
      return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
    };
    // The nesting scan alone, on files already open.
    std::vector<int> fds;
    for (const QByteArray &name : names) fds.push_back(::open(name.constData(), O_RDONLY));
    auto scanOnly = [&] {
      for (size_t i = 0; i < fds.size(); ++i) {
        const qint64 length = ::lseek(fds[i], 0, SEEK_END);
        gSink = gSink + QMKNestingScan::check(fds[i], length, fileType, nullptr);
      }
    };
    QList<double> plain, checked, scans, reads;
    for (int r = 0; r < std::max(rounds, 20); ++r) {  // short loops: more rounds
      plain << cpuMs(openPlain);
      checked << cpuMs(openChecked);
      scans << cpuMs(scanOnly);
      if (r < rounds) {
        reads << cpuMs(readObjects);
        objects.clear();
        QCoreApplication::processEvents();
      }
    }
    for (int fd : fds) ::close(fd);
    const double checks = std::max(0.0, best(checked) - best(plain));
    std::printf(
        "  CPU time of our read %.1f us/file; nesting scan %.2f us/file (%.1f%%); "
        "with the regular-file checks %.2f us/file (%.1f%%)\n",
        best(reads) * 1000 / n, best(scans) * 1000 / n, 100 * best(scans) / best(reads),
        checks * 1000 / n, 100 * checks / best(reads));
  }

  if (runSave) {
    readObjects();
    char letter = 'B';  // each pass writes a title no file has yet
    auto nextLetter = [&] {
      letter = letter == 'Z' ? 'B' : char(letter + 1);
      return letter;
    };
    int failures = 0;
    auto saveOurs = [&] {
      const char v = nextLetter();
      return timeMs([&] {
        for (qsizetype i = 0; i < n; ++i) {
          QMKAudioFile &file = *objects[size_t(i)];
          file.setTitle(bench::title(int(i), v));
          file.setStatus(QMKAudioFile::Modified);
          QMKError error;
          if (!file.saveNew(paths[i], &error)) {
            if (++failures <= 3)
              std::fprintf(stderr, "save failed: %s: %s\n", qPrintable(paths[i]),
                           qPrintable(error.message));
          }
          file.setStatus(QMKAudioFile::AsOnDisk);
        }
      });
    };
    auto saveBare = [&](bool sync) {
      const char v = nextLetter();
      return timeMs([&] {
        for (qsizetype i = 0; i < n; ++i) {
          if (!bareSave(format, names[i], bench::ts(bench::title(int(i), v)))) ++failures;
          if (sync && !syncFile(names[i])) ++failures;
        }
      });
    };
    // The first save through the objects may lay the tags out anew (and, for FLAC, add
    // the ID3v2 tag every saved file carries); the timed rounds start after it.
    saveOurs();
    saveBare(false);
    QCoreApplication::processEvents();
    ::sync();
    QList<double> bare, bareSync, ours;
    for (int r = 0; r < rounds; ++r) {
      bare << saveBare(false);
      ::sync();
      ours << saveOurs();
      ::sync();
      bareSync << saveBare(true);
      ::sync();
      QCoreApplication::processEvents();
    }
    printComparison("save", bare, ours, n);
    std::printf("         bare+fsync %8.1f ms (%6.1f us/file)  ratio ours / bare+fsync %.2f\n",
                best(bareSync), best(bareSync) * 1000 / n, best(ours) / best(bareSync));
    printRounds("bare", bare);
    printRounds("ours", ours);
    printRounds("bare+fsync", bareSync);
    if (failures) std::printf("  %d saves failed\n", failures);

    if (parser.isSet("stages")) {
      // One more pass through the objects, timed from each stage the safe save reports to
      // the next: "start -> edited" is the format's writer on the edit stream.
      QMap<QString, double> ms;
      QString last;
      QElapsedTimer clock;
      QMKSafeSave::setStageHookForTesting([&](const char *stage) {
        const QString name = QString::fromLatin1(stage);
        ms[last + QStringLiteral(" -> ") + name] += double(clock.nsecsElapsed()) / 1e6;
        last = name;
        clock.start();
      });
      const char v = nextLetter();
      for (qsizetype i = 0; i < n; ++i) {
        QMKAudioFile &file = *objects[size_t(i)];
        file.setTitle(bench::title(int(i), v));
        file.setStatus(QMKAudioFile::Modified);
        last = QStringLiteral("start");
        clock.start();
        file.saveNew(paths[i]);
        ms[last + QStringLiteral(" -> returned")] += double(clock.nsecsElapsed()) / 1e6;
        file.setStatus(QMKAudioFile::AsOnDisk);
      }
      QMKSafeSave::setStageHookForTesting({});
      std::printf("  stages (us/file):");
      for (auto it = ms.cbegin(); it != ms.cend(); ++it)
        std::printf(" [%s] %.1f", qPrintable(it.key()), it.value() * 1000 / n);
      std::printf("\n");
    }
  }
  std::printf("  load at end %.2f\n", bench::loadAverage());
  return 0;
}
