#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <variant>

#include "compnents/Shared/Artwork.h"

using QMKArtworkList = QList<Artwork>;

// A field value: text for every field except "AlbumImg", which holds the picture list.
using QMKFieldValue = std::variant<QString, QMKArtworkList>;

// The field dictionary of an audio file: field key -> value. Keys iterate sorted, which
// keeps dumps and archives stable.
class QMKFieldDictionary : public QMap<QString, QMKFieldValue> {
public:
  // Text under key; a null QString when absent or when the value is the picture list.
  QString text(const QString &key) const;
  bool hasText(const QString &key) const;
  // Stores text; a null QString removes the key (an absent value clears a field).
  void setText(const QString &key, const QString &value);
  // The picture list under key, or null when absent / not a list.
  QMKArtworkList *artworkList(const QString &key);
  const QMKArtworkList *artworkList(const QString &key) const;
};
