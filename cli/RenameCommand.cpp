/*
 * Implements the rename command. It validates the options first, then takes each path in argument
 * order: it opens the file's tags, builds a name stem from the pattern, and hands that stem to the
 * rename engine, which moves the file or, with --dry-run, only reports the move. Each file's
 * result object is written to out as soon as it is ready, so a script sees progress before the
 * array closes. Failures are reported both on err and in the object, and any skipped or failed
 * file makes the exit status 1.
 */
#include "cli/RenameCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include "cli/CliArgs.h"
#include "cli/JsonWriter.h"
#include "cli/PathJson.h"
#include "editing/engine/VXRenameEngine.h"
#include "editing/engine/VXRenameNameBuilder.h"
#include "editing/engine/VXRenameTokens.h"
#include "platform/FileNames.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace RenameCommand {

namespace {

const char kUsage[] =
    "usage: quillmark-cli rename --pattern PATTERN [--track-format x|0x|00x]\n"
    "                            [--date-format FMT] [--out DIR] [--dry-run] FILE...\n"
    "PATTERN: items joined by \",\"; a token is written as its key (token_Artist,\n"
    "token_Title, token_TrackNumber, ...) or its text (Artist, Title, Track, ...); any other\n"
    "item is literal text, \"/\" in it makes subfolders. Files are renamed in argument order\n"
    "in their own folder, or into DIR with --out. Prints a JSON array, one object per file:\n"
    "\"path\", \"newPath\", \"status\" (renamed, unchanged, skipped, failed) and \"error\"\n"
    "when not renamed. The exit status is 1 when a file was skipped or failed.\n";

// The folder must exist, be a directory, and allow the process both to create entries in it (W_OK)
// and to enter it (X_OK). The check uses the encoded bytes, so a name that is not UTF-8 still
// works.
bool isWritableFolder(const QString &path) {
  struct stat st {};
  const QByteArray p = FileNames::encode(path);
  return ::stat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(p.constData(), W_OK | X_OK) == 0;
}

}  // namespace

int run(const QStringList &args, QIODevice &out, QTextStream &err) {
  if (args.value(0) == u"--help" || args.value(0) == u"-h") {
    out.write(kUsage);
    return 0;
  }
  CliArgs cli;
  QString problem;
  // When parse fails, it leaves its own message in problem. The further checks run only after a
  // clean parse, and only the first failing check is reported.
  if (cli.parse(args, {"--pattern", "--track-format", "--date-format", "--out"}, {"--dry-run"},
                &problem)) {
    if (cli.values.value("--pattern").isEmpty())
      problem = QStringLiteral("--pattern is required and may not be empty");
    else if (cli.values.contains("--track-format") &&
             !VXRenameTokens::trackNumStyles().contains(cli.values.value("--track-format")))
      problem = QStringLiteral("--track-format is x, 0x or 00x");
    else if (cli.values.contains("--out") && !isWritableFolder(cli.values.value("--out")))
      problem = QStringLiteral("--out is not a writable folder: %1")
                    .arg(FileNames::shown(cli.values.value("--out")));
    else if (cli.paths.isEmpty())
      problem = QStringLiteral("no file given");
  }
  if (!problem.isEmpty()) {
    err << "quillmark-cli rename: " << problem << "\n" << kUsage;
    return 2;
  }
  // The usage allows a token to be written as its key or as its text; both spellings are brought
  // to one form before any name is built.
  const QString pattern = VXRenameTokens::withKeysAsTexts(cli.values.value("--pattern"));
  const QString trackFormat = cli.values.value("--track-format", QStringLiteral("x"));
  const QString dateFormat = cli.values.value("--date-format");
  VXRenameEngine engine(cli.values.value("--out"), cli.flags.contains("--dry-run"));

  QByteArray buffer;
  JsonWriter json(buffer);
  json.beginArray();
  bool allDone = true;
  for (const QString &path : cli.paths) {
    VXRenameEngine::Result r;
    // These defaults let a file that cannot be opened still report its own path as newPath, with
    // status left at the Result's default.
    r.path = r.newPath = path;
    const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    if (!file) {
      r.error = PathJson::missingReason(path);
    } else {
      // An empty or absent --date-format leaves each file's own date format as it is.
      if (!dateFormat.isEmpty()) file->setDateFmt(dateFormat);
      r = engine.renameOne(path, VXRenameNameBuilder::buildStem(pattern, *file, trackFormat));
    }
    // Only Renamed and Unchanged count as done. Any other status clears allDone, so the run exits
    // 1 even if later files succeed.
    const bool done = r.status == VXRenameEngine::Status::Renamed ||
                      r.status == VXRenameEngine::Status::Unchanged;
    allDone = allDone && done;
    if (!done) err << FileNames::shown(path) << ": " << r.error << "\n";
    json.beginObject();
    PathJson::write(json, path);
    json.key("newPath");
    json.value(FileNames::shown(r.newPath));
    json.key("status");
    json.value(VXRenameEngine::statusName(r.status));
    // An unchanged file still gets an "error" member, holding whatever reason the engine gave.
    // Only a renamed file omits it.
    if (r.status != VXRenameEngine::Status::Renamed) {
      json.key("error");
      json.value(r.error);
    }
    json.endObject();
    // Writing and clearing the buffer after each object streams the array file by file. The writer
    // keeps appending to the same, now emptied, buffer.
    out.write(buffer);
    buffer.clear();
  }
  json.endArray();
  buffer += '\n';
  out.write(buffer);
  // The err stream buffers its text; flushing here makes sure the per-file messages reach stderr
  // before the exit code is returned.
  err.flush();
  return allDone ? 0 : 1;
}

}  // namespace RenameCommand
