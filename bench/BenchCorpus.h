// Helpers shared by the corpus generator and the benchmarks: a photo-like cover of a wanted
// size and the tags of a well-kept library file, written through TagLib into each format.
#pragma once

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QStringList>

namespace bench {

inline QByteArray jpeg(const QImage &image, int quality) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(quality);
  writer.write(image);
  return out;
}

// A photo-like picture (gradient plus grain) whose JPEG is close to the wanted size; seed
// varies the grain so that covers of the same size differ.
inline QByteArray makeCover(qsizetype wanted, quint32 seed = 42) {
  // The side grows in steps of 250 until side²/3 reaches the wanted size. For 200000 bytes: 500²/3
  // = 83333 and 750²/3 = 187500 both fall short, and 1000²/3 = 333333 does not, so side is 1000.
  int side = 500;
  while (qsizetype(side) * side / 3 < wanted) side += 250;  // grain JPEGs hold ~3 px/byte
  QImage image(side, side, QImage::Format_RGB32);
  QRandomGenerator rng(seed);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // Each pixel gets grain 0..47 on all three channels, and % 256 wraps overflow: a red of 240
      // plus grain 30 gives 270 % 256 = 14.
      const int grain = int(rng.bounded(48));
      image.setPixel(x, y,
                     qRgb((x * 255 / side + grain) % 256, (y * 255 / side + grain) % 256,
                          ((x + y) * 255 / (2 * side) + grain) % 256));
    }
  QByteArray best;
  // Re-encodes the whole image at rising quality and keeps the first JPEG of at least the wanted
  // size. If none gets there, the quality-100 JPEG, smaller than wanted, is returned.
  for (int quality = 5; quality <= 100; ++quality) {
    best = jpeg(image, quality);
    if (best.size() >= wanted) break;
  }
  return best;
}

// The path is resolved from this header's own source folder as recorded at compile time, so the
// fixtures are found only where the source tree still sits there.
inline QString fixture(const char *relative) {
  return QFileInfo(QStringLiteral(__FILE__))
      .dir()
      .filePath(QStringLiteral("../tests/fixtures/") + QLatin1String(relative));
}

// Going through UTF-8 keeps characters outside Latin-1 intact in the TagLib string.
inline TagLib::String ts(const QString &s) {
  return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}

// The size is cast to unsigned because TagLib takes an unsigned length.
inline TagLib::ByteVector bv(const QByteArray &b) {
  return TagLib::ByteVector(b.constData(), unsigned(b.size()));
}

// A title of fixed length, so that changing it never changes the size of a tag.
inline QString title(int file, char variant) {
  // The file number is zero-padded to six digits: file 42 with variant 'B' gives "Song 000042 take
  // B". A number of seven digits would make the title longer.
  return QStringLiteral("Song %1 take %2").arg(file, 6, 10, QChar('0')).arg(QChar(variant));
}

// The text fields of file number i, as (ID3v2 frame, Xiph field, MP4 item, value).
struct Field {
  // A null id3, xiph or mp4 means the writer for that format skips the field here. The ID3v2
  // writer adds comment and lyrics on its own.
  const char *id3;
  const char *xiph;
  const char *mp4;
  QString value;
};

inline QList<Field> fieldsOf(int i) {
  static const char *const genres[] = {"Rock", "Jazz", "Pop", "Folk", "Classical", "Electronic"};
  // Built once on first use: 40 numbered lines, shared by every file's lyrics field.
  static const QString lyrics = [] {
    QString text;
    for (int l = 0; l < 40; ++l)
      text += QStringLiteral("Line %1 of a song that goes on for a while, la la la\n").arg(l + 1);
    return text;
  }();
  // Files come in groups of 12 sharing album-derived values. For i = 30, album is 2, the artist is
  // "Artist 2" and the track is 30 % 12 + 1 = 7, written "7/12".
  const int album = i / 12;
  return {
      {"TIT2", "TITLE", "\xa9nam", title(i, 'A')},
      {"TPE1", "ARTIST",
       "\xa9"
       "ART",
       QStringLiteral("Artist %1").arg(album % 97)},
      {"TALB", "ALBUM",
       "\xa9"
       "alb",
       QStringLiteral("Album %1").arg(album)},
      {"TPE2", "ALBUMARTIST", "aART", QStringLiteral("Album Artist %1").arg(album % 97)},
      {"TCON", "GENRE", "\xa9gen", QString::fromLatin1(genres[album % 6])},
      {"TDRC", "DATE",
       "\xa9"
       "day",
       QString::number(1970 + album % 50)},
      {"TCOM", "COMPOSER", "\xa9wrt", QStringLiteral("Composer %1").arg(album % 31)},
      {"TPUB", "ORGANIZATION", nullptr, QStringLiteral("Label %1").arg(album % 13)},
      {"TCOP", "COPYRIGHT", "cprt", QStringLiteral("%1 Label").arg(1970 + album % 50)},
      {"TIT1", "GROUPING", "\xa9grp", QStringLiteral("Grouping")},
      {"TENC", "ENCODEDBY", "\xa9too", QStringLiteral("Encoder")},
      {"TSRC", "ISRC", nullptr, QStringLiteral("QMBENCH%1").arg(i, 5, 10, QChar('0'))},
      {nullptr, "COMMENT",
       "\xa9"
       "cmt",
       QStringLiteral("Benchmark file %1").arg(i)},
      {nullptr, "LYRICS", "\xa9lyr", lyrics},
      {"TRCK", "TRACKNUMBER", nullptr, QStringLiteral("%1/12").arg(i % 12 + 1)},
  };
}

// Adds text frames only for fields with an ID3v2 id. Comment and lyrics need their own frame types
// with a language, so they are read by position (12 and 13); reordering fieldsOf would put other
// text in them. addFrame hands each new frame to the tag.
inline void tagMp3(TagLib::MPEG::File &file, int i, const QByteArray &cover) {
  TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
  for (const Field &f : fieldsOf(i)) {
    if (!f.id3) continue;
    auto *frame = new TagLib::ID3v2::TextIdentificationFrame(f.id3, TagLib::String::UTF8);
    frame->setText(ts(f.value));
    tag->addFrame(frame);
  }
  const QList<Field> fields = fieldsOf(i);
  auto *comment = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
  comment->setLanguage("eng");
  comment->setText(ts(fields[12].value));
  tag->addFrame(comment);
  auto *lyrics = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::UTF8);
  lyrics->setLanguage("eng");
  lyrics->setText(ts(fields[13].value));
  tag->addFrame(lyrics);
  tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(
      "CATALOGNUMBER", TagLib::StringList(ts(QStringLiteral("QMB-%1").arg(i / 12)))));
  // An empty cover writes no picture frame at all.
  if (!cover.isEmpty()) {
    auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setMimeType("image/jpeg");
    picture->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    picture->setPicture(bv(cover));
    tag->addFrame(picture);
  }
}

inline void tagXiph(TagLib::Ogg::XiphComment *comment, int i) {
  // Existing fields are cleared first, so the comment ends up with just these keys plus the
  // catalogue number.
  comment->removeAllFields();
  for (const Field &f : fieldsOf(i)) comment->addField(f.xiph, ts(f.value));
  comment->addField("CATALOGNUMBER", ts(QStringLiteral("QMB-%1").arg(i / 12)));
}

// Width and height come from decoding the cover with QImage. Bytes it cannot decode give a null
// image, so both are written as 0. The returned picture is handed to addPicture by the callers.
inline TagLib::FLAC::Picture *flacPicture(const QByteArray &cover) {
  auto *picture = new TagLib::FLAC::Picture;
  picture->setMimeType("image/jpeg");
  picture->setType(TagLib::FLAC::Picture::FrontCover);
  const QImage image = QImage::fromData(cover);
  picture->setWidth(image.width());
  picture->setHeight(image.height());
  picture->setData(bv(cover));
  return picture;
}

// Items with no MP4 key are skipped. The track goes in as a number pair (i % 12 + 1 of 12) rather
// than text, and the catalogue number goes under a freeform "----" key.
inline void tagMp4(TagLib::MP4::Tag *tag, int i, const QByteArray &cover) {
  for (const Field &f : fieldsOf(i))
    if (f.mp4) tag->setItem(f.mp4, TagLib::StringList(ts(f.value)));
  tag->setItem("trkn", TagLib::MP4::Item(i % 12 + 1, 12));
  tag->setItem("----:com.apple.iTunes:CATALOGNUMBER",
               TagLib::StringList(ts(QStringLiteral("QMB-%1").arg(i / 12))));
  if (!cover.isEmpty())
    tag->setItem("covr", TagLib::MP4::CoverArtList().append(
                             TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, bv(cover))));
}

// Writes file number i of the given format ("mp3", "flac", "m4a", "ogg") to path: a copy of
// source tagged like a library file, with the cover when one is given. False on failure.
inline bool makeTaggedFile(const QString &format, const QString &source, const QString &path, int i,
                           const QByteArray &cover) {
  // QFile::copy does not overwrite an existing file, so any earlier output is removed first.
  QFile::remove(path);
  if (!QFile::copy(source, path)) return false;
  // Makes the copy owner-writable even when the source fixture is read-only, so TagLib can save
  // it.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
  const QByteArray name = QFile::encodeName(path);
  if (format == u"mp3") {
    TagLib::MPEG::File file(name.constData());
    tagMp3(file, i, cover);
    // StripOthers drops any ID3v1 or APE tag, leaving ID3v2 as the file's only tag.
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
  }
  if (format == u"flac") {
    TagLib::FLAC::File file(name.constData());
    if (!file.isValid()) return false;
    tagXiph(file.xiphComment(true), i);
    // Pictures already in the source are dropped, so the file ends up with the given cover or
    // none.
    file.removePictures();
    if (!cover.isEmpty()) file.addPicture(flacPicture(cover));
    return file.save();
  }
  if (format == u"m4a") {
    TagLib::MP4::File file(name.constData());
    // An MP4 file can parse yet have no tag, and tagMp4 dereferences it.
    if (!file.isValid() || !file.tag()) return false;
    tagMp4(file.tag(), i, cover);
    return file.save();
  }
  if (format == u"ogg") {
    TagLib::Ogg::Vorbis::File file(name.constData());
    if (!file.isValid()) return false;
    TagLib::Ogg::XiphComment *comment = file.tag();
    tagXiph(comment, i);
    comment->removeAllPictures();
    // Ogg Vorbis carries the cover as a FLAC picture block inside the Xiph comment.
    if (!cover.isEmpty()) comment->addPicture(flacPicture(cover));
    return file.save();
  }
  // For an unknown format the untagged copy stays at path.
  return false;
}

inline QString defaultSource(const QString &format) {
  if (format == u"flac") return fixture("flac/notag.flac");
  if (format == u"m4a") return fixture("m4a/notag.m4a");
  if (format == u"ogg") return fixture("ogg/vorbis.ogg");
  // Any format other than the three above, mp3 included, falls back to the MP3 fixture.
  return fixture("mp3/notag.mp3");
}

// Files of the format in dir, by name.
inline QStringList corpusFiles(const QString &dir, const QString &format) {
  QStringList paths;
  const QDir d(dir);
  // Matches names ending in ".format", sorted by name, so the order is the same from run to run.
  for (const QString &name : d.entryList({QStringLiteral("*.") + format}, QDir::Files, QDir::Name))
    paths << d.filePath(name);
  return paths;
}

// Reads every file once so that timed loops start from the page cache.
inline void warmCache(const QStringList &paths) {
  for (const QString &p : paths) {
    QFile f(p);
    // Reads in 1 MiB chunks until a read comes back empty; files that cannot be opened are
    // skipped.
    if (f.open(QIODevice::ReadOnly))
      while (!f.read(1 << 20).isEmpty()) {
      }
  }
}

// Load average of the last minute, as the kernel reports it.
inline double loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  // The first space-separated field of /proc/loadavg; -1 when the file cannot be opened.
  return f.open(QIODevice::ReadOnly) ? f.readLine().split(' ').value(0).toDouble() : -1;
}

}  // namespace bench
