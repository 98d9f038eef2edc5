/*
 * Holds the helpers the format writers share: text and number conversions between Qt and TagLib,
 * fetching or re-encoding picture bytes, ID3v2 frame handling, pointing saved pictures at where
 * they now live, and reporting save failures. Inside a writer the picture helpers run in a fixed
 * order: fetch or encode the bytes right after parsing and before the tags change, then write,
 * then rebind the picture list to the saved tag or blocks. The number readers saturate instead of
 * overflowing.
 */
#include "tagmodel/QMKFormatSupport.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/tbytevector.h>
#include <taglib/tbytevectorlist.h>
#include <taglib/tfilestream.h>
#include <taglib/tiostream.h>
#include <taglib/tstring.h>
#include <taglib/tstringlist.h>

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/FileNames.h"
#include "tagmodel/QMKAudioFile.h"
#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKSaveError.h"
#include "tagmodel/QMKTagLibString.h"
#include "tagmodel/QMKTagPictureSource.h"

namespace QMKFormatSupport {

QByteArray nativePath(const QString &path) {
  return FileNames::encode(path);
}

QString fromTag(const TagLib::String &text) {
  return QMKTagLib::toQString(text);
}

TagLib::String toTagUtf8(const QString &text) {
  return TagLib::String(text.toUtf8().toStdString(), TagLib::String::UTF8);
}

TagLib::String toTagLatin1(const QString &name) {
  return TagLib::String(name.toLatin1().toStdString(), TagLib::String::Latin1);
}

QString joined(const TagLib::StringList &values) {
  // One value converts as it is; several are joined with single spaces, so ["a", "b"] gives "a b".
  if (values.size() == 1) return fromTag(values.front());
  QStringList parts;
  for (const TagLib::String &v : values) parts.append(fromTag(v));
  return parts.join(QLatin1Char(' '));
}

QByteArray toBytes(const TagLib::ByteVector &bytes) {
  return QByteArray(bytes.data(), int(bytes.size()));
}

namespace {

// Index of the first character after leading white space and an optional sign; the
// sign's value goes to negative.
qsizetype skipSpaceAndSign(const QString &text, bool *negative) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  *negative = false;
  // Only one sign is taken: for "--5" the second '-' stops intValue's digit loop, so it returns 0.
  if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
    *negative = text.at(i) == QLatin1Char('-');
    ++i;
  }
  return i;
}

}  // namespace

int intValue(const QString &text) {
  bool negative = false;
  qsizetype i = skipSpaceAndSign(text, &negative);
  qint64 value = 0;
  for (; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    value = value * 10 + (c.unicode() - '0');
    // Capping at INT_MAX + 1 keeps value * 10 inside qint64 and still lets "-2147483648" give
    // INT_MIN exactly, while "99999999999" gives INT_MAX.
    if (value > qint64(INT_MAX) + 1) value = qint64(INT_MAX) + 1;  // saturate, no overflow
  }
  if (negative) return value > INT_MAX ? INT_MIN : int(-value);
  return value > INT_MAX ? INT_MAX : int(value);
}

bool boolValue(const QString &text) {
  bool negative = false;
  qsizetype i = skipSpaceAndSign(text, &negative);
  while (i < text.size() && text.at(i) == QLatin1Char('0')) ++i;
  if (i >= text.size()) return false;
  const QChar c = text.at(i);
  if (c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') ||
      c == QLatin1Char('t'))
    return true;
  return c >= QLatin1Char('1') && c <= QLatin1Char('9');
}

bool encodePicturesAsJpeg(const QList<Artwork> &pictures, QList<QByteArray> *out, QMKError *error) {
  out->clear();
  for (const Artwork &picture : pictures) {
    QByteArray jpeg = QMKAudioFile::image(picture, QStringLiteral("jpg"));
    // Only a picture read from disk fails the list. Any other picture that encodes to nothing is
    // appended empty. On failure out keeps the pictures encoded so far.
    if (jpeg.isEmpty() && picture.hasOriginalData()) {
      QMKError::fill(error, QMKSaveError::Domain, QMKSaveError::ArtworkUnreadableCode,
                     QStringLiteral("A picture of the file could not be read back; the file was "
                                    "left unchanged."));
      return false;
    }
    out->append(std::move(jpeg));
  }
  return true;
}

bool fetchPictureBytes(const QList<Artwork> &pictures, QMKError *error) {
  for (const Artwork &picture : pictures) {
    // An empty data() on a picture that has original bytes means they could not be fetched.
    // Pictures without originals always pass.
    if (picture.hasOriginalData() && picture.data().isEmpty()) {
      QMKError::fill(error, QMKSaveError::Domain, QMKSaveError::ArtworkUnreadableCode,
                     QStringLiteral("A picture of the file could not be read back; the file was "
                                    "left unchanged."));
      return false;
    }
  }
  return true;
}

bool prefetchPictures(QMKAudioFile &file, QMKError *error) {
  const QMKArtworkList *images = file.dicReadInfo().artworkList(QMKField::AlbumImg);
  // A file with no picture list counts as success. The status changes only when a fetch fails.
  if (!images || fetchPictureBytes(*images, error)) return true;
  file.setStatus(QMKAudioFile::SaveFailed);
  return false;
}

bool fileIsSupported(const QString &path, bool (*isSupported)(TagLib::IOStream *)) {
  const auto stream = QMKFileOpening::openStream(path);
  // Also false when the path cannot be opened at all, since openStream refuses anything but a
  // readable regular file.
  return stream && isSupported(stream.get());
}

void removeAllFrames(TagLib::ID3v2::Tag *tag) {
  if (!tag) return;
  const TagLib::ID3v2::FrameList &list = tag->frameList();
  const std::vector<TagLib::ID3v2::Frame *> frames(list.begin(), list.end());
  for (TagLib::ID3v2::Frame *frame : frames) tag->removeFrame(frame, true);
}

TagLib::ByteVectorList apicData(const TagLib::ID3v2::Tag *tag) {
  TagLib::ByteVectorList out;
  if (!tag) return out;
  const TagLib::ID3v2::FrameList &frames = tag->frameList("APIC");
  for (const TagLib::ID3v2::Frame *frame : frames) {
    const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame);
    // A non-picture frame listed as APIC still adds an empty entry, so indexes stay aligned with
    // the tag's frame order; rebindWrittenID3Pictures passes that index j on.
    out.append(picture ? picture->picture() : TagLib::ByteVector());
  }
  return out;
}

void rebindWrittenID3Pictures(QMKArtworkList *images, const TagLib::ByteVectorList &apic,
                              const QString &path, int container) {
  if (!images) return;
  // Frames already matched are marked taken. Two images with identical bytes therefore bind to two
  // distinct frames instead of both to the first, and empty bytes never match.
  std::vector<bool> taken(apic.size(), false);
  auto frameHolding = [&](const QByteArray &bytes) {
    for (unsigned j = 0; !bytes.isEmpty() && j < apic.size(); ++j)
      if (!taken[j] && qsizetype(apic[j].size()) == bytes.size() &&
          std::memcmp(apic[j].data(), bytes.constData(), size_t(bytes.size())) == 0)
        return int(j);
    return -1;
  };
  for (int i = 0; i < images->size(); ++i) {
    const Artwork &image = images->at(i);
    // First the original bytes are looked for, as an unchanged picture is written as it was. Then
    // the JPEG it would have been encoded as. An image found in neither stays as it was.
    int j = image.hasOriginalData() ? frameHolding(image.data()) : -1;
    if (j < 0) j = frameHolding(image.encoded(QStringLiteral("jpg")));
    if (j < 0) continue;
    taken[size_t(j)] = true;
    const Artwork written = QMKTagPictureSource::writtenID3Picture(
        path, QMKTagPictureSource::Container(container), apic[unsigned(j)], image.size(), j);
    if (!written.isNull()) (*images)[i] = written;
  }
}

QMKArtworkList rebindStoredPictures(const QMKArtworkList &images, const QList<QByteArray> &jpegs,
                                    const QString &path,
                                    Artwork (*written)(const QString &, const QByteArray &, int)) {
  QMKArtworkList rebound;
  for (int i = 0; i < images.size(); ++i) {
    // value(i) is empty past the end of jpegs, so extra images are kept unchanged. A null result
    // from written also keeps the old image.
    const QByteArray jpeg = jpegs.value(i);
    const Artwork art = jpeg.isEmpty() ? Artwork() : written(path, jpeg, i);
    rebound.append(art.isNull() ? images.at(i) : art);
  }
  return rebound;
}

bool isSameFile(const QString &a, const QString &b) {
  if (a == b) return true;  // the common case, without asking the disk
  const QString ca = FileNames::canonical(a);
  const QString cb = FileNames::canonical(b);
  // When either path cannot be canonicalized, for example a target that does not exist, the
  // absolute paths are compared instead; these do not resolve links.
  if (ca.isEmpty() || cb.isEmpty())
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
  return ca == cb;
}

void reportSaveFailure(QMKAudioFile &file, QMKError *error, const QString &domain, int code,
                       const QString &message) {
  QMKError::fill(error, domain, code, message);
  file.setStatus(QMKAudioFile::SaveFailed);
}

}  // namespace QMKFormatSupport
