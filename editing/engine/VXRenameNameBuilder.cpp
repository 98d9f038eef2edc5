/*
 * Turns a comma-separated rename pattern into a file name. Each item that VXRenameTokens
 * recognises becomes a tag value, a formatted track or disc number, or a formatted file date, and
 * every other item is copied as literal text. File dates come from one statx call, made lazily the
 * first time a date item appears. getDestNameWithTokenString adds the file's current extension to
 * the stem.
 */
#include "editing/engine/VXRenameNameBuilder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QTimeZone>

#include "editing/engine/VXRenameTokens.h"
#include "platform/FileNames.h"
#include "tagmodel/QMKAudioFile.h"

namespace VXRenameNameBuilder {

namespace {

struct FileDates {
  QDateTime created;
  QDateTime modified;
};

QDateTime fromTimestamp(const struct statx_timestamp &t) {
  // Whole seconds become milliseconds and nanoseconds are cut to milliseconds: 10 s and 500000000
  // ns give 10500.
  return QDateTime::fromMSecsSinceEpoch(qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000);
}

FileDates datesOf(const QString &path) {
  FileDates d;
  struct statx st {};
  // On failure both dates stay invalid, and date items add nothing.
  if (::statx(AT_FDCWD, FileNames::encode(path).constData(), 0,
              STATX_BTIME | STATX_MTIME | STATX_CTIME, &st) != 0)
    return d;
  d.modified = fromTimestamp(st.stx_mtime);
  // Not every file system records a birth time; the earliest date it has stands in.
  if (st.stx_mask & STATX_BTIME) {
    d.created = fromTimestamp(st.stx_btime);
  } else {
    const QDateTime changed = fromTimestamp(st.stx_ctime);
    d.created = changed < d.modified ? changed : d.modified;
  }
  return d;
}

// The leading integer of text, as a number field reads it ("03" -> 3, "x" -> 0).
int leadingInt(const QString &text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
  qint64 n = 0;
  // Only ASCII digits count, since isDigit also accepts other scripts; " -07ab" gives -7, and a
  // value past INT_MAX clamps to INT_MAX or INT_MIN.
  for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
    n = n * 10 + (t[i].unicode() - '0');
    if (n > INT_MAX) return negative ? INT_MIN : INT_MAX;
  }
  return int(negative ? -n : n);
}

QString numberText(const QString &stored, const QString &style) {
  if (stored.isEmpty()) return QString();
  // Only the part before "/" is used, so "3/12" formats 3, while "/12" or an empty value gives
  // nothing.
  const QString first = stored.section(u'/', 0, 0);
  if (first.isEmpty()) return QString();
  return VXRenameTokens::formatNumber(leadingInt(first), style);
}

QString fieldText(const QMKAudioFile &file, const QString &key) {
  const QString value = file.dicReadInfo().text(key);
  // An empty value stays empty without going through the encoding conversion.
  return value.isEmpty() ? QString() : QMKAudioFile::convertStringToGEncoding(value);
}

}  // namespace

QString extensionOf(const QString &fileName) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  // A dot at position 0 is no separator, so ".hidden" and names without a dot have no extension;
  // "a.b.mp3" gives "mp3".
  return dot <= 0 ? QString() : fileName.mid(dot + 1);
}

QString baseNameOf(const QString &fileName) {
  const qsizetype dot = fileName.lastIndexOf(u'.');
  return dot <= 0 ? fileName : fileName.left(dot);
}

QString buildStem(const QString &pattern, const QMKAudioFile &file, const QString &trackNumFmt) {
  using namespace VXRenameTokens;
  const QStringList items = pattern.split(u',');
  std::optional<FileDates> dates;
  // A file with no date format of its own uses the first entry of dateStyles.
  const QString dateFmt = file.dateFmt().isEmpty() ? dateStyles().first() : file.dateFmt();
  QString name;
  for (const QString &item : items) {
    switch (getRenameTypeByStr(item)) {
      case Filename:
        name += baseNameOf(file.fileName());
        break;
      case Title:
        name += fieldText(file, QStringLiteral("Title"));
        break;
      case Artist:
        name += fieldText(file, QStringLiteral("Artist"));
        break;
      case Album:
        name += fieldText(file, QStringLiteral("Album"));
        break;
      case AlbumArtist:
        name += fieldText(file, QStringLiteral("AlbumArtist"));
        break;
      case Year:
        name += fieldText(file, QStringLiteral("Date"));
        break;
      case Genre:
        name += fieldText(file, QStringLiteral("Genre"));
        break;
      case Publisher:
        name += fieldText(file, QStringLiteral("Publisher"));
        break;
      case Composer:
        name += fieldText(file, QStringLiteral("Composer"));
        break;
      case Copyright:
        name += fieldText(file, QStringLiteral("Copyright"));
        break;
      case TrackNumber:
        name += numberText(file.track(), trackNumFmt);
        break;
      case DiscNumber:
        name += numberText(file.discNumber(), trackNumFmt);
        break;
      case DateCreated:
      case DateModified: {
        if (!dates) dates = datesOf(file.filePath());
        const QDateTime &when =
            getRenameTypeByStr(item) == DateCreated ? dates->created : dates->modified;
        if (when.isValid()) name += when.toString(dateFmt);
        break;
      }
      default:
        name += item;
        break;
    }
  }
  return name;
}

QString getDestNameWithTokenString(const QString &pattern, const QMKAudioFile &file,
                                   const QString &trackNumFmt) {
  const QString stem = buildStem(pattern, file, trackNumFmt);
  const QString ext = extensionOf(file.fileName());
  // An empty stem stays empty rather than becoming ".mp3", and a file without an extension gets no
  // trailing dot.
  if (stem.isEmpty() || ext.isEmpty()) return stem;
  return stem + u'.' + ext;
}

}  // namespace VXRenameNameBuilder
