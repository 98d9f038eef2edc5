#include "tagmodel/QMKFormatSupport.h"

#include <taglib/tbytevector.h>
#include <taglib/tfilestream.h>
#include <taglib/tstring.h>
#include <taglib/tstringlist.h>

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cstdio>

#include "tagmodel/QMKAudioFile.h"

namespace QMKFormatSupport {

QByteArray nativePath(const QString &path) {
  return QFile::encodeName(path);
}

QString fromTag(const TagLib::String &text) {
  return QString::fromStdString(text.to8Bit(true));
}

TagLib::String toTagUtf8(const QString &text) {
  return TagLib::String(text.toUtf8().toStdString(), TagLib::String::UTF8);
}

TagLib::String toTagLatin1(const QString &name) {
  return TagLib::String(name.toLatin1().toStdString(), TagLib::String::Latin1);
}

QString joined(const TagLib::StringList &values) {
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

Artwork lazyArtwork(const QByteArray &bytes, std::function<QByteArray()> fetch) {
  const Artwork probe = Artwork::fromData(bytes);
  if (probe.isNull() || !fetch) return {};
  const QByteArray format = probe.format();
  const QSize size = probe.size();
  return Artwork::fromSource(format, size, [format, size, fetch = std::move(fetch)]() {
    const QByteArray data = fetch();
    const Artwork check = Artwork::fromData(data);
    if (check.isNull() || check.format() != format || check.size() != size) return QByteArray();
    return data;
  });
}

bool encodePicturesAsJpeg(const QList<Artwork> &pictures, QList<QByteArray> *out, QMKError *error) {
  out->clear();
  for (const Artwork &picture : pictures) {
    QByteArray jpeg = QMKAudioFile::image(picture, QStringLiteral("jpg"));
    if (jpeg.isEmpty() && picture.hasOriginalData()) {
      QMKError::fill(error, QStringLiteral("can not read artwork!"), kArtworkUnreadableCode,
                     QStringLiteral("A picture of the file could not be read back, so the "
                                    "file was not written."));
      return false;
    }
    out->append(std::move(jpeg));
  }
  return true;
}

bool fileIsSupported(const QString &path, bool (*isSupported)(TagLib::IOStream *)) {
  TagLib::FileStream stream(nativePath(path).constData(), true);
  return stream.isOpen() && isSupported(&stream);
}

bool isSameFile(const QString &a, const QString &b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  const QString cb = QFileInfo(b).canonicalFilePath();
  if (ca.isEmpty() || cb.isEmpty())
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
  return ca == cb;
}

void reportSaveFailure(QMKAudioFile &file, QMKError *error, const QString &domain, int code,
                       const QString &message) {
  QMKError::fill(error, domain, code, message);
  file.setStatus(QMKAudioFile::SaveFailed);
}

void logLine(const char *text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace QMKFormatSupport
