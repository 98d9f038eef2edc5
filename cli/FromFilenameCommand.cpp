/*
 * Runs from-filename. It checks --pattern and the file list with CliArgs, turns palette keys in
 * the pattern into the texts VXFileNameToTagParser understands, and then parses each file's name
 * into fields. A file is saved only when updateAudioFile returns true and --dry-run is absent.
 * Every file, failed or not, yields one JSON object with the parsed rows, whether it was saved and
 * its error, written to out at once. Exit code 2 means a usage error, 1 means some file had an
 * error.
 */
#include "cli/FromFilenameCommand.h"

#include "cli/CliArgs.h"
#include "cli/JsonWriter.h"
#include "cli/PathJson.h"
#include "cli/SaveInPlace.h"
#include "editing/engine/VXFileNameToTagParser.h"
#include "platform/FileNames.h"
#include "platform/Localizer.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace FromFilenameCommand {

namespace {

const char kUsage[] =
    "usage: quillmark-cli from-filename --pattern PATTERN [--dry-run] FILE...\n"
    "PATTERN: items joined by \",\"; an item that is a text field key (Track, Title, Artist,\n"
    "Album, ...; Year fills Date) takes the part of the file name up to the next separator,\n"
    "any other item is a separator. Each file's values are set and the file saved. Prints a\n"
    "JSON array, one object per file: \"path\", \"rows\" ([{\"tagName\", \"tagValue\"}] in\n"
    "parse order), \"saved\" and \"error\" (null, or why the file failed).\n";

// Palette keys ("token_Title") become the texts the parser knows.
QString withKeysAsTexts(const QString &pattern) {
  // split keeps empty items and join puts them back, so only whole items equal to a palette key
  // change. For "token_Title,-", the key becomes its Localizer text and "-" stays a separator.
  QStringList items = pattern.split(u',');
  for (QString &item : items)
    if (VXFileNameToTagParser::paletteKeys().contains(item)) item = Localizer::tr(item);
  return items.join(u',');
}

}  // namespace

int run(const QStringList &args, QIODevice &out, QTextStream &err) {
  if (args.value(0) == u"--help" || args.value(0) == u"-h") {
    out.write(kUsage);
    return 0;
  }
  CliArgs cli;
  QString problem;
  if (cli.parse(args, {"--pattern"}, {"--dry-run"}, &problem)) {
    // value() of a missing option is empty too, so this one test covers both an absent and an
    // empty --pattern.
    if (cli.values.value("--pattern").isEmpty())
      problem = QStringLiteral("--pattern is required and may not be empty");
    else if (cli.paths.isEmpty())
      problem = QStringLiteral("no file given");
  }
  if (!problem.isEmpty()) {
    err << "quillmark-cli from-filename: " << problem << "\n" << kUsage;
    return 2;
  }
  const QString pattern = withKeysAsTexts(cli.values.value("--pattern"));
  const bool dryRun = cli.flags.contains("--dry-run");

  QByteArray buffer;
  JsonWriter json(buffer);
  json.beginArray();
  bool allDone = true;
  for (const QString &path : cli.paths) {
    QList<VXFileNameTagObj> rows;
    bool saved = false;
    QString error;
    const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    if (!file) {
      error = PathJson::missingReason(path);
    } else if (VXFileNameToTagParser::updateAudioFile(*file, pattern, &rows) && !dryRun) {
      saved = SaveInPlace::save(*file, &error);
    }
    if (!error.isEmpty()) {
      allDone = false;
      err << FileNames::shown(path) << ": " << error << "\n";
    }
    json.beginObject();
    PathJson::write(json, path);
    json.key("rows");
    json.beginArray();
    for (const VXFileNameTagObj &row : rows) {
      json.beginObject();
      json.key("tagName");
      json.value(row.tagName);
      json.key("tagValue");
      json.value(row.tagValue);
      json.endObject();
    }
    json.endArray();
    json.key("saved");
    json.value(saved);
    json.key("error");
    // An empty but non-null error string is turned into a null QString, so a file without an error
    // gets JSON null rather than "".
    json.stringOrNull(error.isEmpty() ? QString() : error);
    json.endObject();
    // Each object leaves with its file, so a long list shows progress and nothing piles up.
    out.write(buffer);
    buffer.clear();
  }
  json.endArray();
  buffer += '\n';
  out.write(buffer);
  err.flush();
  return allDone ? 0 : 1;
}

}  // namespace FromFilenameCommand
