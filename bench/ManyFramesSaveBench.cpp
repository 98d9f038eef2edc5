// What a save of an MP3 with many user-defined text frames (TXXX) costs against TagLib's
// own save of the same file. Each frame count makes one file (source plus N frames), then
// per round: TagLib opens a fresh copy, changes the title and saves it; the audio-file
// object, read beforehand as the library holds it, gets a new title and one changed custom
// tag and saves through its safe save path. Best of the rounds; the ratio is ours/TagLib's.
//
// Usage: ManyFramesSaveBench [--source MP3] [--frames 5000,20000] [--rounds R]
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchTiming.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace {

bool makeFile(const QString &source, const QString &path, int frames) {
  QFile::remove(path);
  if (!QFile::copy(source, path)) return false;
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  TagLib::MPEG::File file(QFile::encodeName(path).constData());
  TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
  tag->setTitle("Title");
  for (int i = 0; i < frames; ++i)
    tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(
        TagLib::String("KEY") + TagLib::String::number(i),
        TagLib::StringList(TagLib::String("value ") + TagLib::String::number(i)),
        TagLib::String::UTF8));
  return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
}

bool copyFresh(const QString &from, const QString &to) {
  QFile::remove(to);
  return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"source", "MP3 to start from", "path", "tests/fixtures/mp3/notag.mp3"});
  parser.addOption({"frames", "comma-separated TXXX frame counts", "list", "5000,20000"});
  parser.addOption({"rounds", "rounds per count", "n", "3"});
  parser.process(app);
  const QString source = parser.value("source");
  const int rounds = std::max(1, parser.value("rounds").toInt());
  QTemporaryDir dir;
  int failures = 0;

  std::printf("%8s %12s %12s %7s\n", "frames", "TagLib ms", "ours ms", "ratio");
  for (const QString &count : parser.value("frames").split(QLatin1Char(','))) {
    const int frames = count.toInt();
    const QString original = dir.filePath(QStringLiteral("original.mp3"));
    if (!makeFile(source, original, frames)) {
      std::fprintf(stderr, "cannot make a file from %s\n", qPrintable(source));
      return 2;
    }
    const QString theirs = dir.filePath(QStringLiteral("taglib.mp3"));
    const QString ours = dir.filePath(QStringLiteral("ours.mp3"));
    QList<double> taglibMs, oursMs;
    for (int r = 0; r < rounds; ++r) {
      copyFresh(original, theirs);
      taglibMs << bench::timeMs([&] {
        TagLib::MPEG::File file(QFile::encodeName(theirs).constData());
        file.ID3v2Tag(true)->setTitle("New title");
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers)) ++failures;
      });

      copyFresh(original, ours);
      const QMKAudioFilePtr object = QMKAudioFileMgr::createAudioFileWithPath(ours, true);
      if (!object || object->dicCustomTags().size() != frames) {
        std::fprintf(stderr, "read %lld custom tags of %d\n",
                     object ? qlonglong(object->dicCustomTags().size()) : -1LL, frames);
        return 1;
      }
      oursMs << bench::timeMs([&] {
        object->setTitle(QStringLiteral("New title"));
        object->dicCustomTags()[QStringLiteral("KEY7")] = QStringLiteral("changed");
        object->setStatus(QMKAudioFile::Modified);
        if (!object->saveNew(ours)) ++failures;
      });
    }
    const double t = bench::best(taglibMs), o = bench::best(oursMs);
    std::printf("%8d %12.1f %12.1f %7.2f\n", frames, t, o, t > 0 ? o / t : 0.0);
  }
  if (failures) std::fprintf(stderr, "%d saves failed\n", failures);
  return failures ? 1 : 0;
}
