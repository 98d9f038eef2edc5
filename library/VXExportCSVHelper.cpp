/*
 * Turns a file list and a column list into CSV bytes and writes them to a new file. columnsFor
 * maps identifiers to titled columns, buildCSV writes the header line and one line per file
 * through VXCsvWriter, and doExportCSV hands the bytes to writeNewFile. exportCSV wraps this with
 * a save dialog, a logged alert on failure and a reveal of the written file.
 */
#include "library/VXExportCSVHelper.h"

#include <QDir>

#include "editing/engine/VXCsvWriter.h"
#include "library/VXColumnCatalog.h"
#include "library/VXLibraryLog.h"
#include "library/VXLibraryUtils.h"
#include "platform/Desktop.h"
#include "platform/Localizer.h"
#include "platform/Prompter.h"

VXExportCSVHelper &VXExportCSVHelper::sharedInstance() {
  static VXExportCSVHelper helper;
  return helper;
}

QList<VXExportCSVHelper::Column> VXExportCSVHelper::columnsFor(const QStringList &identifiers) {
  QList<Column> columns;
  for (const QString &id : identifiers) {
    // The number column is tested before the catalog lookup and is always titled "#".
    if (id == VXColumnCatalog::NumberColumn) {
      columns.append({id, QStringLiteral("#")});
    } else if (const VXColumnEntry *e = VXColumnCatalog::entry(id)) {
      columns.append({id, e->localizedTitle()});
    }
  }
  return columns;
}

QStringList VXExportCSVHelper::defaultColumnIdentifiers() {
  return QStringList{VXColumnCatalog::NumberColumn} + VXColumnCatalog::defaultColumns();
}

QByteArray VXExportCSVHelper::buildCSV(const QList<QMKAudioFilePtr> &files,
                                       const QList<Column> &columns) {
  QByteArray out;
  QStringList fields;
  for (const Column &c : columns) fields << c.title;
  VXCsvWriter::appendLine(out, fields);
  for (qsizetype row = 0; row < files.size(); ++row) {
    fields.clear();
    for (const Column &c : columns)
      fields << (files[row] ? VXLibraryUtils::getObjectValue(*files[row], c.identifier, int(row))
                            : QString());
    VXCsvWriter::appendLine(out, fields);
  }
  return out;
}

QString VXExportCSVHelper::doExportCSV(const QList<QMKAudioFilePtr> &files,
                                       const QList<Column> &columns, const QString &path,
                                       QMKError *error) {
  // The returned path can differ from path when "(n)" or the extension was added.
  return VXCsvWriter::writeNewFile(path, QStringLiteral("csv"), buildCSV(files, columns), error);
}

QString VXExportCSVHelper::exportCSV(const QList<QMKAudioFilePtr> &files,
                                     const QList<Column> &columns, QWidget *parent) {
  Prompter::Chooser chooser;
  chooser.title = QStringLiteral("Export current library to CSV file:");
  chooser.prompt = QStringLiteral("Export to CSV");
  chooser.directory = QDir::homePath();
  chooser.allowedExtensions = {QStringLiteral("csv")};
  // An existing file is never replaced ("(n)" is added), so there is nothing to confirm.
  chooser.confirmOverwrite = false;
  chooser.parent = parent;
  const QString chosen = Prompter::shared().saveFile(chooser);
  // An empty choice means the dialog was cancelled: nothing is written and no alert is shown.
  if (chosen.isEmpty()) return {};
  QMKError error;
  const QString written = doExportCSV(files, columns, chosen, &error);
  if (written.isEmpty()) {
    qCWarning(lcLibrary).noquote() << QStringLiteral("write error : %1").arg(error.message);
    Prompter::shared().ask(QStringLiteral("Export CSV Failed!(%1)").arg(error.message), QString(),
                           {Localizer::tr(QStringLiteral("OK"))}, Prompter::Alert::Style::Warning,
                           parent);
    return {};
  }
  // The path actually written is revealed, not the one chosen in the dialog.
  Desktop::shared().revealFile(written);
  return written;
}
