/*
 * Runs export-csv. It parses --columns and -o with CliArgs, checks each column id against
 * VXColumnCatalog (NumberColumn is accepted apart from the catalog), and then opens each file.
 * Without -o, the output of VXExportCSVHelper::buildCSV goes straight to out. With -o, doExportCSV
 * writes the file, and the path it actually used is printed as a one-member JSON object. Files
 * that cannot be opened are left out with a message on err and make the exit code 1; usage errors
 * give 2.
 */
#include "cli/ExportCsvCommand.h"

#include "cli/CliArgs.h"
#include "cli/JsonWriter.h"
#include "cli/PathJson.h"
#include "library/VXColumnCatalog.h"
#include "library/VXExportCSVHelper.h"
#include "platform/FileNames.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace ExportCsvCommand {

namespace {

const char kUsage[] =
    "usage: quillmark-cli export-csv [--columns ID,ID...] [-o OUT] FILE...\n"
    "Writes the files as the library table shows them, one CSV line per file in argument\n"
    "order after a header line. Columns: Number, Filename, Title, Artist, AlbumArtist, Album,\n"
    "Track, Genre, Year, Publisher, Composer, Grouping, ReleaseTime, Comments, EncodedBy,\n"
    "Conductor, Mood, MediaKind, Copyright; default Number,Filename,Artist,Track,Year.\n"
    "Without -o the CSV goes to stdout. With -o an existing file is never replaced: \"(1)\",\n"
    "\"(2)\", ... is added to the name (and \".csv\" when missing), and the path written is\n"
    "printed as {\"path\": ...}.\n";

}  // namespace

int run(const QStringList &args, QIODevice &out, QTextStream &err) {
  if (args.value(0) == u"--help" || args.value(0) == u"-h") {
    out.write(kUsage);
    return 0;
  }
  CliArgs cli;
  QString problem;
  // These columns are used only when --columns is absent.
  QStringList ids = VXExportCSVHelper::defaultColumnIdentifiers();
  if (cli.parse(args, {"--columns", "-o"}, {}, &problem)) {
    if (cli.values.contains("--columns")) {
      // SkipEmptyParts turns "Title,,Artist" into two columns and "," into none; the none case is
      // caught below.
      ids = cli.values.value("--columns").split(u',', Qt::SkipEmptyParts);
      // Every id is checked, so when several ids are unknown the last one is named.
      for (const QString &id : ids)
        if (id != VXColumnCatalog::NumberColumn && !VXColumnCatalog::entry(id))
          problem = QStringLiteral("unknown column \"%1\"").arg(id);
      // Checked after the loop; an empty list leaves the loop body unrun, so this message is the
      // only one set.
      if (ids.isEmpty()) problem = QStringLiteral("--columns names no column");
    }
    if (problem.isEmpty() && cli.values.contains("-o") && cli.values.value("-o").isEmpty())
      problem = QStringLiteral("-o needs a file name");
  }
  if (!problem.isEmpty()) {
    err << "quillmark-cli export-csv: " << problem << "\n" << kUsage;
    return 2;
  }

  bool allRead = true;
  QList<QMKAudioFilePtr> files;
  for (const QString &path : cli.paths) {
    const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    // Only a null file is skipped here; a file that exists but failed to read still goes into the
    // CSV.
    if (!file) {
      allRead = false;
      err << FileNames::shown(path) << ": " << PathJson::missingReason(path) << "\n";
      continue;
    }
    files << file;
  }
  const QList<VXExportCSVHelper::Column> columns = VXExportCSVHelper::columnsFor(ids);
  // Without -o nothing can fail in writing, so the exit code depends only on whether every file
  // opened.
  if (!cli.values.contains("-o")) {
    out.write(VXExportCSVHelper::buildCSV(files, columns));
    err.flush();
    return allRead ? 0 : 1;
  }
  QMKError error;
  const QString written = VXExportCSVHelper::sharedInstance().doExportCSV(
      files, columns, cli.values.value("-o"), &error);
  // An empty path means nothing was written; the exit is then 1 whatever happened to the
  // individual files.
  if (written.isEmpty()) {
    err << "quillmark-cli export-csv: " << error.message << "\n";
    return 1;
  }
  QByteArray buffer;
  JsonWriter json(buffer);
  json.beginObject();
  PathJson::write(json, written);
  json.endObject();
  buffer += '\n';
  out.write(buffer);
  err.flush();
  return allRead ? 0 : 1;
}

}  // namespace ExportCsvCommand
