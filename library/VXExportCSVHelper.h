#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/QMKError.h"
#include "tagmodel/QMKAudioFile.h"

class QWidget;

// Writes the library as CSV: a header line with the titles of the table's columns (the
// status column left out), then one line per file with the texts the table shows, for
// every file of the list given (the whole library, whatever the search). Without widgets:
// the command-line tool uses it too.
class VXExportCSVHelper {
 public:
  struct Column {
    QString identifier;
    QString title;
  };

  static VXExportCSVHelper &sharedInstance();

  // The columns for identifiers, titled as the table's header titles them; "Status" and
  // identifiers the table does not know are left out.
  static QList<Column> columnsFor(const QStringList &identifiers);
  // "Number" and the table's default tag columns.
  static QStringList defaultColumnIdentifiers();

  // The whole CSV text.
  static QByteArray buildCSV(const QList<QMKAudioFilePtr> &files, const QList<Column> &columns);

  // Asks for the target (no overwrite question: an existing file is never replaced), then
  // exports; shows the new file in the file manager, or an alert on failure. The path
  // written, or empty when cancelled or failed.
  QString exportCSV(const QList<QMKAudioFilePtr> &files, const QList<Column> &columns,
                    QWidget *parent = nullptr);
  // Writes to path, or to path with "(n)" when taken, with "csv" added when missing. The
  // path written, or empty with the reason in error.
  QString doExportCSV(const QList<QMKAudioFilePtr> &files, const QList<Column> &columns,
                      const QString &path, QMKError *error = nullptr);

 private:
  VXExportCSVHelper() = default;
};
