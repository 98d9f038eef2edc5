/*
 * Implements the set command. It parses every option into one Edits record, then for each path it
 * opens the file, applies those same edits and saves the file over itself. Settings given with
 * --setting are registered in memory before any file is opened, so they apply to every save in the
 * run. Each file's object, with "saved" and "error", is written to out as soon as that file is
 * done. Any failure gives exit status 1, and a bad command line gives 2.
 */
#include "cli/SetCommand.h"

#include <fcntl.h>

#include <QFile>
#include <QList>
#include <QPair>

#include "cli/JsonWriter.h"
#include "cli/PathJson.h"
#include "compnents/Shared/DefaultSettings.h"
#include "platform/FileNames.h"
#include "platform/TextEncodings.h"
#include "platform/UserDefaults.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKMp3TagSettings.h"

namespace SetCommand {

namespace {

using KeyValue = QPair<QString, QString>;

// Everything the command line asks for, gathered before any file is touched, so the same edits are
// applied to each file.
struct Edits {
  QList<KeyValue> fields;
  QStringList removedFields;
  QList<KeyValue> custom;
  QList<KeyValue> urlCustom;
  QList<Artwork> pictures;
  bool clearPictures = false;
  bool clearAll = false;
  QString encoding;  // canonical name; empty: no conversion
  QVariantMap settings;

  // Encoding and settings are left out on purpose: on their own they do not mark the file Modified
  // in applyEdits.
  bool editsValues() const {
    return !fields.isEmpty() || !removedFields.isEmpty() || !custom.isEmpty() ||
           !urlCustom.isEmpty() || !pictures.isEmpty() || clearPictures || clearAll;
  }
};

const char kUsage[] =
    "usage: quillmark-cli set [-f KEY=VALUE] [-F KEY] [-c KEY=VALUE] [-u KEY=VALUE]\n"
    "                         [--picture PATH] [--clear-pictures] [--clear-all]\n"
    "                         [--encoding NAME] [--setting KEY=VALUE] FILE...\n"
    "Prints a JSON array, one object per file as it is done: \"path\" (and \"pathBytes\"\n"
    "for a name that is not UTF-8, see quillmark-cli --help), \"saved\" (false when\n"
    "there was nothing to write) and \"error\" (null, or why the file failed).\n";

// "KEY=VALUE" with a non-empty key; an empty VALUE is the empty string, not an absence.
bool splitKeyValue(const QString &text, KeyValue *kv) {
  // eq <= 0 rejects both a missing "=" (-1) and an empty key ("=x" gives 0). "Title=" gives the
  // key "Title" with an empty value.
  const qsizetype eq = text.indexOf(u'=');
  if (eq <= 0) return false;
  kv->first = text.left(eq);
  kv->second = text.mid(eq + 1);
  if (kv->second.isNull()) kv->second = QStringLiteral("");
  return true;
}

// A key is accepted when it is in the editor's registration table or is one of the six keys listed
// here by name.
bool isKnownSetting(const QString &key) {
  return DefaultSettings::registrationTable().contains(key) || key == QMKSettingsKey::StripAPE ||
         key == QMKSettingsKey::StripID3V1 || key == QMKSettingsKey::StripID3V1InFlac ||
         key == QMKSettingsKey::PreferedFlacFmt || key == QMKSettingsKey::TrackNumFmt ||
         key == QMKSettingsKey::ID3Version;
}

// Parses the options; false with a message for the user on a bad command line.
bool parse(const QStringList &args, Edits *edits, QStringList *paths, QString *problem) {
  // After "--", every remaining argument is a path, even one that starts with "-".
  bool optionsDone = false;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    // A lone "-" and any argument not starting with "-" are paths, so options and paths may be
    // mixed in any order.
    if (optionsDone || !a.startsWith(u'-') || a.size() == 1) {
      *paths << a;
      continue;
    }
    if (a == u"--") {
      optionsDone = true;
      continue;
    }
    if (a == u"--clear-pictures") {
      edits->clearPictures = true;
      continue;
    }
    if (a == u"--clear-all") {
      edits->clearAll = true;
      continue;
    }
    static const QStringList withValue = {"-f",        "-F",         "-c",       "-u",
                                          "--picture", "--encoding", "--setting"};
    if (!withValue.contains(a)) {
      *problem = QStringLiteral("unknown option \"%1\"").arg(a);
      return false;
    }
    if (i + 1 >= args.size()) {
      *problem = QStringLiteral("option %1 needs a value").arg(a);
      return false;
    }
    // Options may repeat. Each -f, -F, -c, -u and --picture adds another entry; a later --encoding
    // replaces an earlier one, and a repeated --setting key keeps the last value.
    const QString value = args[++i];
    KeyValue kv;
    if (a == u"-F") {
      if (value.isEmpty()) {
        *problem = QStringLiteral("-F needs a field key");
        return false;
      }
      edits->removedFields << value;
    } else if (a == u"-f" || a == u"-c" || a == u"-u" || a == u"--setting") {
      if (!splitKeyValue(value, &kv)) {
        *problem = QStringLiteral("%1 expects KEY=VALUE, got \"%2\"").arg(a, value);
        return false;
      }
      // Pictures are binary Artwork values, so text assignment to AlbumImg is refused here.
      if (a == u"-f" && kv.first == QMKField::AlbumImg) {
        *problem = QStringLiteral("pictures are set with --picture, not -f AlbumImg");
        return false;
      }
      if (a == u"--setting" && !isKnownSetting(kv.first)) {
        *problem = QStringLiteral("unknown setting \"%1\"").arg(kv.first);
        return false;
      }
      if (a == u"-f") edits->fields << kv;
      if (a == u"-c") edits->custom << kv;
      if (a == u"-u") edits->urlCustom << kv;
      if (a == u"--setting") edits->settings.insert(kv.first, kv.second);
    } else if (a == u"--picture") {
      // Opened by its exact bytes: the name may not be UTF-8.
      QFile f;
      // With AutoCloseHandle, QFile closes the descriptor once it has opened it. If f.open fails,
      // the descriptor is still open and is closed by hand.
      const int fd = ::open(FileNames::encode(value).constData(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::close(fd);
        *problem = QStringLiteral("cannot read picture \"%1\"").arg(FileNames::shown(value));
        return false;
      }
      // The picture is read and checked while parsing, so an unreadable or non-picture file stops
      // the run before any audio file is changed.
      const Artwork art = Artwork::fromData(f.readAll());
      if (art.isNull()) {
        *problem = QStringLiteral("\"%1\" is not a picture").arg(FileNames::shown(value));
        return false;
      }
      edits->pictures << art;
    } else if (a == u"--encoding") {
      // canonicalName gives an empty string for a name it does not know, and that empty string is
      // what rejects the option.
      edits->encoding = TextEncodings::canonicalName(value);
      if (edits->encoding.isEmpty()) {
        *problem = QStringLiteral("unknown encoding \"%1\"").arg(value);
        return false;
      }
    }
  }
  if (paths->isEmpty()) {
    *problem = QStringLiteral("no file given");
    return false;
  }
  return true;
}

// The edits run in a fixed order whatever the argument order was: clear-all, clear-pictures,
// removals, field values, custom tags, then pictures. So "-f Title=X --clear-all" still ends with
// Title X, and "-f Title=X -F Title" keeps X too.
void applyEdits(const Edits &edits, QMKAudioFile &file) {
  // Conversion first: it reinterprets the values as read, not the ones given here.
  if (!edits.encoding.isEmpty()) {
    file.convertToEncoding(edits.encoding);
    file.setEncodingChanged(true);
  }
  if (edits.clearAll) file.clearAllTags();
  if (edits.clearPictures) file.albumImg().clear();
  for (const QString &key : edits.removedFields) file.dicReadInfo().remove(key);
  for (const KeyValue &kv : edits.fields) file.dicReadInfo().setText(kv.first, kv.second);
  for (const KeyValue &kv : edits.custom) file.dicCustomTags().insert(kv.first, kv.second);
  for (const KeyValue &kv : edits.urlCustom) file.dicURLCustomTags().insert(kv.first, kv.second);
  for (const Artwork &art : edits.pictures) file.albumImg().append(art);
  // Without this status the save may find nothing to write, which is why an encoding-only run
  // depends on setEncodingChanged instead.
  if (edits.editsValues()) file.setStatus(QMKAudioFile::Modified);
}

// Saves one file; false when it failed, with the reason in error.
bool saveOne(const Edits &edits, const QString &path, bool *saved, QString *error) {
  *saved = false;
  const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  if (!file) {
    *error = PathJson::missingReason(path);
    return false;
  }
  applyEdits(edits, *file);
  QMKError failure;
  if (file->saveNew(path, &failure)) {
    *saved = true;
    return true;
  }
  // A false result from saveNew is a failure only when the status, code or message says so.
  // Otherwise there was nothing to write: that is success, with saved left false.
  if (file->status() == QMKAudioFile::SaveFailed || failure.code != 0 ||
      !failure.message.isEmpty()) {
    *error = failure.message.isEmpty() ? QStringLiteral("save failed") : failure.message;
    return false;
  }
  return true;  // nothing to write
}

}  // namespace

int run(const QStringList &args, QIODevice &out, QTextStream &err) {
  if (args.value(0) == u"--help" || args.value(0) == u"-h") {
    out.write(kUsage);
    return 0;
  }
  Edits edits;
  QStringList paths;
  QString problem;
  if (!parse(args, &edits, &paths, &problem)) {
    err << "quillmark-cli set: " << problem << "\n" << kUsage;
    return 2;
  }
  if (!edits.settings.isEmpty()) {
    // For this run only: in memory, above whatever the store holds.
    UserDefaults::standard().registerDefaults(edits.settings);
    // The same overrides also go to the tag settings object, so the settings it holds for saving
    // see them as well.
    QMKMp3TagSettings::sharedSettings().applyOverrides(edits.settings);
  }

  QByteArray buffer;
  JsonWriter json(buffer);
  json.beginArray();
  bool allSaved = true;
  for (const QString &path : paths) {
    bool saved = false;
    QString error;
    // saveOne is called before the && is evaluated, so every file is still processed after an
    // earlier failure.
    allSaved = saveOne(edits, path, &saved, &error) && allSaved;
    json.beginObject();
    PathJson::write(json, path);
    json.key("saved");
    json.value(saved);
    json.key("error");
    json.stringOrNull(error);
    json.endObject();
    out.write(buffer);
    buffer.clear();
  }
  json.endArray();
  buffer += '\n';
  out.write(buffer);
  return allSaved ? 0 : 1;
}

}  // namespace SetCommand
