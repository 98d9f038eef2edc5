/*
 * Runs the download subcommand. It first pulls out the repeated --setting pairs, hands the
 * remaining arguments to CliArgs, and refuses runs that name both or neither of --artwork and
 * --lyrics, or no file. Readable files are loaded first, and then VXBatchDownload looks them up
 * one after another while a local QEventLoop spins. Each outcome is applied to its file, saved
 * unless --dry-run, and reported as one JSON object that goes to out at once. Exit code 2 means a
 * usage error, 1 means some file carried an error, and 0 means all went well.
 */
#include "cli/DownloadCommand.h"

#include <QEventLoop>
#include <QVariantMap>

#include "cli/CliArgs.h"
#include "cli/JsonWriter.h"
#include "cli/PathJson.h"
#include "cli/SaveInPlace.h"
#include "online/VXBatchDownload.h"
#include "platform/FileNames.h"
#include "platform/UserDefaults.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace DownloadCommand {

namespace {

const char kUsage[] =
    "usage: quillmark-cli download (--artwork | --lyrics) [--dry-run] [--setting KEY=VALUE]\n"
    "                              FILE...\n"
    "Looks up each file's album picture (last.fm; needs --setting LastFmAPIKey=KEY or the\n"
    "key in the preferences) or its lyrics (LRCLIB, or the server LyricsSource names) and\n"
    "saves the files that changed, unless --dry-run. With several lyric candidates and none\n"
    "matching, the first is taken. Prints a JSON array, one object per file: \"path\",\n"
    "\"artwork\" or \"lyrics\" (\"added\", \"replaced\", \"unchanged\", \"not found\",\n"
    "\"skipped: WHY\", \"failed: WHY\"), \"saved\" and \"error\".\n";

}  // namespace

int run(const QStringList &args, QIODevice &out, QTextStream &err) {
  if (args.value(0) == u"--help" || args.value(0) == u"-h") {
    out.write(kUsage);
    return 0;
  }
  // --setting may come several times; the other options once.
  QVariantMap settings;
  QStringList rest;
  QString problem;
  // The scan stops at "--" and passes it and everything after it to CliArgs untouched, so a file
  // literally named "--setting" can still be given after "--".
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == u"--") {
      rest += args.mid(i);
      break;
    }
    if (args[i] != u"--setting") {
      rest << args[i];
      continue;
    }
    // args.value(++i) yields an empty string when --setting is the last argument, and the
    // KEY=VALUE check below then refuses it.
    const QString kv = args.value(++i);
    const qsizetype eq = kv.indexOf(u'=');
    // eq <= 0 refuses both a missing "=" (indexOf gives -1) and an empty key ("=x" gives 0). For
    // "A=B=C" only the first "=" splits, so key "A" gets value "B=C".
    if (eq <= 0) {
      problem = QStringLiteral("--setting expects KEY=VALUE, got \"%1\"").arg(kv);
      break;
    }
    settings.insert(kv.left(eq), kv.mid(eq + 1));
  }
  CliArgs cli;
  // CliArgs runs only when the --setting pass found nothing wrong, so the first problem met is the
  // one reported.
  if (problem.isEmpty() && cli.parse(rest, {}, {"--artwork", "--lyrics", "--dry-run"}, &problem)) {
    // Comparing the two contains() results catches both-given and neither-given in one test.
    if (cli.flags.contains("--artwork") == cli.flags.contains("--lyrics"))
      problem = QStringLiteral("give one of --artwork and --lyrics");
    else if (cli.paths.isEmpty())
      problem = QStringLiteral("no file given");
  }
  if (!problem.isEmpty()) {
    err << "quillmark-cli download: " << problem << "\n" << kUsage;
    return 2;
  }
  // For this run only, in memory: the store is not changed.
  if (!settings.isEmpty()) UserDefaults::standard().registerDefaults(settings);
  const bool dryRun = cli.flags.contains("--dry-run");
  const auto kind =
      cli.flags.contains("--artwork") ? VXBatchDownload::Artwork : VXBatchDownload::Lyrics;
  const char *word = kind == VXBatchDownload::Artwork ? "artwork" : "lyrics";
  // Read once for the whole batch and handed unchanged to every apply call in onOutcome.
  const int artworkOption =
      int(UserDefaults::standard().integerForKey("ArtWorkDownloadOptionsKey"));

  QByteArray buffer;
  JsonWriter json(buffer);
  json.beginArray();
  bool allDone = true;
  // Shared by the read-failure path and the outcome callback. Any non-empty error clears allDone
  // and is echoed to err. The buffer is written to out and emptied after each object, so results
  // appear file by file.
  auto report = [&](const QString &path, const QString &what, bool saved, const QString &error) {
    if (!error.isEmpty()) {
      allDone = false;
      err << FileNames::shown(path) << ": " << error << "\n";
    }
    json.beginObject();
    PathJson::write(json, path);
    json.key(word);
    json.stringOrNull(what);
    json.key("saved");
    json.value(saved);
    json.key("error");
    json.stringOrNull(error);
    json.endObject();
    out.write(buffer);
    buffer.clear();
  };

  // Files are read first; the lookups then go one file after another on the worker.
  QList<QMKAudioFilePtr> files;
  QList<VXBatchDownload::Item> items;
  QStringList paths;
  for (const QString &path : cli.paths) {
    const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    // A null file means the path could not be opened at all, so the path-based reason is used; a
    // file that exists but failed to read reports its own read error. Such files get a null status
    // and never reach the batch.
    if (!file || file->readFailed()) {
      report(path, QString(), false,
             file ? file->readError().message : PathJson::missingReason(path));
      continue;
    }
    // files, items and paths grow together, so one index from onOutcome addresses all three.
    files << file;
    items << VXBatchDownload::Item::of(*file);
    paths << path;
  }

  VXBatchDownload download;
  QEventLoop loop;
  // i indexes the items given to start, and therefore files and paths.
  download.onOutcome = [&](int i, const VXBatchDownload::Outcome &outcome) {
    QMKAudioFile &file = *files[i];
    const QString what = VXBatchDownload::apply(file, kind, outcome, artworkOption);
    QString error;
    bool saved = false;
    // A Failed outcome's reason becomes the error, yet the save check below still runs if apply
    // left the file Modified.
    if (outcome.status == VXBatchDownload::Outcome::Failed) error = outcome.why;
    // Only files that apply left Modified are written; under --dry-run saved stays false even for
    // those.
    if (file.status() == QMKAudioFile::Modified && !dryRun) saved = SaveInPlace::save(file, &error);
    report(paths[i], what, saved, error);
  };
  // The bool argument is ignored; finishing only ends the local loop so run can close the array.
  download.onFinished = [&](bool) { loop.quit(); };
  // With no readable file, or when start returns false, the loop is not entered and the array is
  // closed at once.
  if (!files.isEmpty() && download.start(items, kind)) loop.exec();

  json.endArray();
  buffer += '\n';
  out.write(buffer);
  err.flush();
  return allDone ? 0 : 1;
}

}  // namespace DownloadCommand
