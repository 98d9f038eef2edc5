/*
 * Produces the text shown in one library table cell from a file and a column identifier. A static
 * table maps each identifier to a getter on QMKAudioFile and a kind that decides any extra
 * handling. The Number column shows the row counter, Converted columns go through the
 * legacy-encoding conversion, and the others return the getter's value as is.
 */
#include "library/VXLibraryUtils.h"

#include <QHash>

#include "tagmodel/QMKAudioFile.h"

namespace {

// The kind picks the branch in getObjectValue. Number has no getter.
enum class Kind { FileName, Converted, Plain, Number };

struct Cell {
  Kind kind;
  QString (QMKAudioFile::*getter)() const;
};

const QHash<QString, Cell> &cells() {
  using F = QMKAudioFile;
  // Built on first use. Identifiers missing from the table, the status column among them, give
  // empty text.
  static const QHash<QString, Cell> table = {
      {"Filename", {Kind::FileName, &F::fileName}},
      {"Number", {Kind::Number, nullptr}},
      {"Artist", {Kind::Converted, &F::artist}},
      {"AlbumArtist", {Kind::Converted, &F::albumArtist}},
      {"Title", {Kind::Converted, &F::title}},
      {"Copyright", {Kind::Converted, &F::copyright}},
      {"Album", {Kind::Converted, &F::album}},
      {"Genre", {Kind::Converted, &F::genre}},
      {"Publisher", {Kind::Converted, &F::publisher}},
      {"Composer", {Kind::Converted, &F::composer}},
      {"Track", {Kind::Plain, &F::track}},
      {"Year", {Kind::Plain, &F::date}},
      {"Grouping", {Kind::Plain, &F::grouping}},
      {"ReleaseTime", {Kind::Plain, &F::releaseTime}},
      {"Comments", {Kind::Plain, &F::comment}},
      {"EncodedBy", {Kind::Plain, &F::encodedBy}},
      {"Conductor", {Kind::Plain, &F::conductor}},
      {"Mood", {Kind::Plain, &F::mood}},
      {"MediaKind", {Kind::Plain, &F::mediaType}},
  };
  return table;
}

// Values read in a legacy code page are shown through the chosen legacy encoding.
QString displayConverted(const QString &text) {
  // Empty text is returned without calling the conversion.
  return text.isEmpty() ? text : QMKAudioFile::convertStringToGEncoding(text);
}

}  // namespace

QString VXLibraryUtils::getObjectValue(const QMKAudioFile &file, const QString &identifier,
                                       int row) {
  const auto it = cells().constFind(identifier);
  if (it == cells().constEnd()) return QString();
  switch (it->kind) {
    case Kind::Number:
      // Padded with zeros to at least two digits: row 0 gives "01", row 11 gives "12" and row 99
      // gives "100".
      return QStringLiteral("%1").arg(row + 1, 2, 10, QLatin1Char('0'));
    case Kind::Converted:
      return displayConverted((file.*(it->getter))());
    case Kind::FileName:
    case Kind::Plain:
      return (file.*(it->getter))();
  }
  return QString();
}
