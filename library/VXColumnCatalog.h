#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "tagmodel/QMKAudioFile.h"

// One column the library table can show: identifier, header title (a localisation key),
// the audio-file accessor a header click sorts by, and the width it starts with.
struct VXColumnEntry {
  using Getter = QString (QMKAudioFile::*)() const;
  QString identifier;
  QString titleKey;
  QString sortKey;
  Getter getter = nullptr;
  int defaultWidth = 80;
  QString fieldKey;  // the field dictionary key of the value; empty when it is computed

  QString localizedTitle() const;
  QString valueOf(const QMKAudioFile &file) const { return getter ? (file.*getter)() : QString(); }
  // The value without copying it when it is stored text (null when absent); a computed
  // value is put into scratch. For loops over many files.
  const QString *valueRef(const QMKAudioFile &file, QString &scratch) const;
};

// The fixed catalogue of tag columns, and the numbered table used by the old stored column
// format and by the column chooser.
class VXColumnCatalog {
 public:
  static const QString StatusColumn;  // "Status"
  static const QString NumberColumn;  // "Number"

  // Catalogue entries in their canonical order.
  static const QList<VXColumnEntry> &entries();
  // The entry for identifier, or nullptr when it is not in the catalogue.
  static const VXColumnEntry *entry(const QString &identifier);
  // 1 "Filename" ... 11 "Copyright".
  static const QMap<int, QString> &numberedColumns();
  // The number of a catalogue column in the numbered table, or 0.
  static int numberOf(const QString &identifier);
  // "Filename", "Artist", "Track", "Year".
  static QStringList defaultColumns();
  // Accessor of a sort key ("fileName", "title", "date", ...), or nullptr.
  static VXColumnEntry::Getter getterForSortKey(const QString &sortKey);

  static constexpr int kMinWidth = 40;
  static constexpr int kMaxWidth = 1000;
  // A cached width is used only inside (40, 999].
  static bool isUsableCachedWidth(double width) { return width > 40 && width <= 999; }
};
