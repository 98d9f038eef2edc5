#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "tagmodel/QMKAudioFile.h"

// One row of a parse: the value taken from a file name for one field.
struct VXFileNameTagObj {
  QString tagName;
  QString tagValue;
  static VXFileNameTagObj itemWithName(const QString &name, const QString &value) {
    return {name, value};
  }
  bool operator==(const VXFileNameTagObj &o) const {
    return tagName == o.tagName && tagValue == o.tagValue;
  }
};

// Fills tag fields from the parts of a file name. A pattern is its items joined by ",":
// an item that names a text field is a tag, every other non-empty item a separator.
namespace VXFileNameToTagParser {

// The 11 palette keys ("token_Filename", "token_Title", "token_Track", ...).
const QStringList &paletteKeys();
// Their texts as shown, in palette order.
const QStringList &paletteTexts();
// Track, "_", title.
QString defaultPattern();

// The field key an item fills, or empty for a separator: the text field keys of the ID3v2
// table (not "AlbumImg", which holds pictures), and the palette's Year token for "Date".
QString tagKeyOf(const QString &item);

// The rows of fileName (with its extension) under pattern, in parse order.
QList<VXFileNameTagObj> getTagsObjWithFileName(const QString &fileName, const QString &pattern);

// Stores every row with a name and a value into file (a later row for a key wins) and marks
// it modified; false, changing nothing, when no row is usable.
bool updateAudioFile(QMKAudioFile &file, const QString &pattern,
                     QList<VXFileNameTagObj> *rows = nullptr);

}  // namespace VXFileNameToTagParser
