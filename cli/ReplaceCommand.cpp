/*
 * Implements the replace command. It builds find and replace options from the command line and
 * lets the replacer validate them, then applies them to each file in turn. A file is saved only
 * when its values changed and --dry-run is not given. Each file's object lists the changed field
 * keys with their new values, whether the file was saved, and any error, and is written to out as
 * soon as that file is done. Any file error makes the exit status 1; a bad command line gives 2.
 */
#include "cli/ReplaceCommand.h"

#include "cli/CliArgs.h"
#include "cli/JsonWriter.h"
#include "cli/PathJson.h"
#include "cli/SaveInPlace.h"
#include "editing/engine/VXFindReplace.h"
#include "platform/FileNames.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace ReplaceCommand {

namespace {

const char kUsage[] =
    "usage: quillmark-cli replace --find TEXT [--replace TEXT] [--regex] [--ignore-case]\n"
    "                             [--tags all|GROUP,GROUP...] [--dry-run] FILE...\n"
    "Replaces every occurrence of TEXT (with --regex: each match of the ICU regular\n"
    "expression; the replacement is literal) in the values of the tag groups given:\n"
    "Title, Artist, AlbumArtist, Album, Genre, Publisher, Composer, Grouping, Copyright,\n"
    "Comments, Lyric, AdditionalTags, MoreAdditionalTags, CustomTags; default all tags.\n"
    "A file with no change is not written. Prints a JSON array, one object per file:\n"
    "\"path\", \"changed\" (field key to new value; custom tags as \"custom:NAME\" and\n"
    "web-link ones as \"url:NAME\"), \"saved\" and \"error\".\n";

}  // namespace

int run(const QStringList &args, QIODevice &out, QTextStream &err) {
  if (args.value(0) == u"--help" || args.value(0) == u"-h") {
    out.write(kUsage);
    return 0;
  }
  CliArgs cli;
  QString problem;
  VXFindReplace::Options options;
  if (cli.parse(args, {"--find", "--replace", "--tags"}, {"--regex", "--ignore-case", "--dry-run"},
                &problem)) {
    options.find = cli.values.value("--find");
    options.replace = cli.values.value("--replace");
    options.regex = cli.flags.contains("--regex");
    options.caseInsensitive = cli.flags.contains("--ignore-case");
    // Without --tags, or with "all", whereType and the tag mask are left untouched.
    const QString tags = cli.values.value("--tags", QStringLiteral("all"));
    if (tags != u"all") {
      options.whereType = VXFindReplace::SpecifiedTags;
      // Group names are trimmed, so "Title, Artist" works. Each known name sets its own bit in the
      // mask; for example, groups at bits 0 and 2 give 0b101. The first unknown name stops the
      // loop and is reported as typed, untrimmed.
      for (const QString &name : tags.split(u',')) {
        const int bit = VXFindReplace::bitOfGroupName(name.trimmed());
        if (bit < 0) {
          problem = QStringLiteral("unknown tag group \"%1\"").arg(name);
          break;
        }
        options.specifyTagsValue |= 1u << bit;
      }
    }
    if (problem.isEmpty() && cli.paths.isEmpty()) problem = QStringLiteral("no file given");
  }
  std::unique_ptr<VXFindReplace> replacer;
  if (problem.isEmpty()) {
    replacer = std::make_unique<VXFindReplace>(options);
    // The replacer is built only after the command line parsed cleanly; isValid writes into
    // problem when the options cannot be used.
    replacer->isValid(&problem);
  }
  if (!problem.isEmpty()) {
    err << "quillmark-cli replace: " << problem << "\n" << kUsage;
    return 2;
  }
  const bool dryRun = cli.flags.contains("--dry-run");

  QByteArray buffer;
  JsonWriter json(buffer);
  json.beginArray();
  bool allDone = true;
  for (const QString &path : cli.paths) {
    QMap<QString, QString> changed;
    bool saved = false;
    QString error;
    const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    if (!file) {
      error = PathJson::missingReason(path);
    } else {
      changed = replacer->applyFindReplaceToFile(*file);
      // A dry run still fills changed, so the output shows what would change while saved stays
      // false.
      if (!changed.isEmpty() && !dryRun) saved = SaveInPlace::save(*file, &error);
    }
    if (!error.isEmpty()) {
      // An open failure or a save failure marks the run as failed. A file with nothing to replace
      // has no error and counts as done.
      allDone = false;
      err << FileNames::shown(path) << ": " << error << "\n";
    }
    json.beginObject();
    PathJson::write(json, path);
    json.key("changed");
    json.beginObject();
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
      json.key(it.key());
      json.value(it.value());
    }
    json.endObject();
    json.key("saved");
    json.value(saved);
    json.key("error");
    // A file without an error gets null rather than an empty string.
    json.stringOrNull(error.isEmpty() ? QString() : error);
    json.endObject();
    out.write(buffer);
    buffer.clear();
  }
  json.endArray();
  buffer += '\n';
  out.write(buffer);
  err.flush();
  return allDone ? 0 : 1;
}

}  // namespace ReplaceCommand
