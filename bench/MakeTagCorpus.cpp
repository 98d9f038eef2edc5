// Writes a benchmark corpus of one format: copies of a small fixture, each tagged through
// TagLib like a well-kept library file (about fifteen text fields, a comment, lyrics, a
// catalog number and an ~80 KB JPEG front cover).
//
// Usage: MakeTagCorpus --out DIR --format mp3|flac|m4a|ogg [--files N] [--source FILE]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "BenchCorpus.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"out", "Corpus folder (created).", "dir"});
  parser.addOption({"format", "mp3, flac, m4a or ogg (Vorbis).", "format", "flac"});
  parser.addOption({"files", "Number of files.", "n", "5000"});
  parser.addOption({"source", "Untagged file to copy (default: the format's fixture).", "file"});
  parser.addOption({"cover", "Cover size in bytes (0: none).", "bytes", "81920"});
  parser.process(app);
  if (!parser.isSet("out")) parser.showHelp(1);

  const QString format = parser.value("format");
  if (!QStringList{"mp3", "flac", "m4a", "ogg"}.contains(format)) parser.showHelp(1);
  const QString source =
      parser.isSet("source") ? parser.value("source") : bench::defaultSource(format);
  if (!QFileInfo::exists(source)) {
    std::fprintf(stderr, "no source file at %s\n", qPrintable(source));
    return 1;
  }
  const QDir out(parser.value("out"));
  QDir().mkpath(out.path());
  const int files = parser.value("files").toInt();
  const qsizetype coverBytes = parser.value("cover").toLongLong();
  const QByteArray cover = coverBytes > 0 ? bench::makeCover(coverBytes) : QByteArray();

  for (int i = 0; i < files; ++i) {
    const QString path =
        out.filePath(QStringLiteral("track%1.%2").arg(i, 5, 10, QChar('0')).arg(format));
    if (!bench::makeTaggedFile(format, source, path, i, cover)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  std::printf("%d %s files in %s, cover %lld bytes\n", files, qPrintable(format),
              qPrintable(out.path()), static_cast<long long>(cover.size()));
  return 0;
}
