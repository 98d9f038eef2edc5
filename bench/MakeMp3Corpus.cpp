// Writes the read benchmark's corpus: copies of an untagged MP3, each tagged through TagLib
// like a well-kept library file (about fifteen text frames, a comment, lyrics, a custom
// frame and an ~80 KB JPEG front cover).
//
// Usage: MakeMp3Corpus --out DIR [--files N] [--source MP3]
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <cstdio>

#include "BenchCorpus.h"

namespace {

// A photo-like picture (gradient plus grain) whose JPEG is close to the wanted size.
QByteArray makeCover(qsizetype wanted) {
  // The gradient gives each pixel a smooth base tone, and the grain adds 0 to 47 to all three
  // channels before wrapping at 256. For example, at x = 250, y = 250 with grain 10, red is
  // 250*255/500 = 127 plus 10, giving 137, and blue is 500*255/1000 = 127 plus 10, also 137.
  QImage image(500, 500, QImage::Format_RGB32);
  // A fixed seed draws the same grain on every run, so every corpus gets the same cover bytes.
  QRandomGenerator rng(42);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int grain = int(rng.bounded(48));
      image.setPixel(x, y,
                     qRgb((x * 255 / 500 + grain) % 256, (y * 255 / 500 + grain) % 256,
                          ((x + y) * 255 / 1000 + grain) % 256));
    }
  QByteArray best;
  // Encodes at rising quality and keeps the first JPEG whose size reaches the target. If even
  // quality 100 stays below the target, the quality-100 bytes are returned.
  for (int quality = 5; quality <= 100; ++quality) {
    best = bench::jpeg(image, quality);
    if (best.size() >= wanted) break;
  }
  return best;
}

// TagLib::String is built from the wide-character form of the QString.
TagLib::String ts(const QString &s) {
  return TagLib::String(s.toStdWString());
}

void addText(TagLib::ID3v2::Tag *tag, const char *id, const QString &value) {
  // Each text frame is written as UTF-8. The tag takes ownership of the frame once it is added.
  auto *frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
  frame->setText(ts(value));
  tag->addFrame(frame);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addOption({"out", "Corpus folder (created).", "dir"});
  parser.addOption({"files", "Number of files.", "n", "10000"});
  const QString defaultSource = QFileInfo(QStringLiteral(__FILE__))
                                    .dir()
                                    .filePath(QStringLiteral("../tests/fixtures/mp3/notag.mp3"));
  parser.addOption({"source", "Untagged MP3 to copy.", "mp3", defaultSource});
  parser.process(app);
  // showHelp ends the process with exit code 1, so nothing below runs without an output folder.
  if (!parser.isSet("out")) parser.showHelp(1);

  const QDir out(parser.value("out"));
  QDir().mkpath(out.path());
  // A value that does not parse as a number gives 0, and then no files are written.
  const int files = parser.value("files").toInt();
  const QString source = parser.value("source");
  if (!QFileInfo::exists(source)) {
    std::fprintf(stderr, "no source MP3 at %s\n", qPrintable(source));
    return 1;
  }

  // Built once and shared by every file. The target is 80 * 1024 = 81920 bytes.
  const QByteArray cover = makeCover(80 * 1024);
  // Forty numbered lines of the same text give each file the same lyrics frame.
  QString lyrics;
  for (int i = 0; i < 40; ++i)
    lyrics += QStringLiteral("Line %1 of a song that goes on for a while, la la la\n").arg(i + 1);
  static const char *const genres[] = {"Rock", "Jazz", "Pop", "Folk", "Classical", "Electronic"};

  for (int i = 0; i < files; ++i) {
    // The index is zero-padded to five digits, so 7 becomes track00007.mp3 and a name-sorted
    // listing follows creation order.
    const QString path = out.filePath(QStringLiteral("track%1.mp3").arg(i, 5, 10, QChar('0')));
    // QFile::copy does not overwrite an existing file, so a file left by an earlier run is removed
    // first.
    QFile::remove(path);
    if (!QFile::copy(source, path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    // Gives the owner write access so TagLib can save into the copy.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    // Passing true creates an empty ID3v2 tag when the copy has none.
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    // Twelve files share an album. For example, i = 30 gives album 2 and track "7/12".
    const int album = i / 12;
    addText(tag, "TIT2", QStringLiteral("Song number %1").arg(i));
    // Artists repeat every 97 albums, so album 100 is credited to Artist 3.
    addText(tag, "TPE1", QStringLiteral("Artist %1").arg(album % 97));
    addText(tag, "TALB", QStringLiteral("Album %1").arg(album));
    addText(tag, "TPE2", QStringLiteral("Album Artist %1").arg(album % 97));
    addText(tag, "TRCK", QStringLiteral("%1/12").arg(i % 12 + 1));
    addText(tag, "TPOS", QStringLiteral("1/1"));
    addText(tag, "TCON", QString::fromLatin1(genres[album % 6]));
    addText(tag, "TDRC", QString::number(1970 + album % 50));
    addText(tag, "TCOM", QStringLiteral("Composer %1").arg(album % 31));
    // The tempo cycles through 80 to 169 from one file to the next.
    addText(tag, "TBPM", QString::number(80 + i % 90));
    addText(tag, "TPUB", QStringLiteral("Label %1").arg(album % 13));
    addText(tag, "TCOP", QStringLiteral("%1 Label").arg(1970 + album % 50));
    addText(tag, "TIT1", QStringLiteral("Grouping"));
    addText(tag, "TENC", QStringLiteral("Encoder"));
    addText(tag, "TSRC", QStringLiteral("QMBENCH%1").arg(i, 5, 10, QChar('0')));
    auto *comment = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
    comment->setLanguage("eng");
    comment->setText(ts(QStringLiteral("Benchmark file %1").arg(i)));
    tag->addFrame(comment);
    auto *lyricsFrame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
    lyricsFrame->setLanguage("eng");
    lyricsFrame->setText(ts(lyrics));
    tag->addFrame(lyricsFrame);
    // A user text frame with the description CATALOGNUMBER, holding the album's catalog string.
    tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(
        "CATALOGNUMBER", TagLib::StringList(ts(QStringLiteral("QMB-%1").arg(album)))));
    auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setMimeType("image/jpeg");
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setPicture(TagLib::ByteVector(cover.constData(), unsigned(cover.size())));
    tag->addFrame(picture);
    // Saves only the ID3v2 tag. StripOthers removes any other tag types the source carried.
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers)) {
      std::fprintf(stderr, "cannot tag %s\n", qPrintable(path));
      return 1;
    }
  }
  // Reports the cover's actual size, which can exceed the requested 80 KB.
  std::printf("%d files in %s, cover %lld bytes\n", files, qPrintable(out.path()),
              static_cast<long long>(cover.size()));
  return 0;
}
