/*
 * Runs the dump subcommand, which turns each named audio file into a JSON object holding its type,
 * stream details, status, field dictionary and custom tags. run reads options up to "--". For each
 * path, writePath either calls describe on a readable file or writes an object with just the path
 * and an error. The objects go to out one by one from a shared buffer, so the enclosing array is
 * complete only when run returns. Exit code 2 means bad usage, 1 means some file failed to read,
 * and 0 means every file was read.
 */
#include "cli/DumpCommand.h"

#include <QCryptographicHash>

#include "cli/JsonWriter.h"
#include "cli/PathJson.h"
#include "platform/FileNames.h"
#include "tagmodel/QMKAudioFileMgr.h"

namespace DumpCommand {

namespace {

// Writes one object per picture: format, pixel size and byte count. With --hashes it adds the hex
// SHA-256 of the picture bytes, so pictures can be compared without dumping them.
void writePictures(JsonWriter &json, const QMKArtworkList &pictures, bool hashes) {
  json.beginArray();
  for (const Artwork &art : pictures) {
    json.beginObject();
    json.key("format");
    json.value(QString::fromLatin1(art.format()));
    json.key("width");
    json.value(art.size().width());
    json.key("height");
    json.value(art.size().height());
    json.key("bytes");
    json.value(art.byteCount());
    if (hashes) {
      json.key("sha256");
      json.value(QString::fromLatin1(
          QCryptographicHash::hash(art.data(), QCryptographicHash::Sha256).toHex()));
    }
    json.endObject();
  }
  json.endArray();
}

// Maps of the file's data are written in sorted key order, so the output is diffable.
void writeCustom(JsonWriter &json, const QMKCustomTags &tags) {
  json.beginObject();
  for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
    json.key(it.key());
    json.value(it.value());
  }
  json.endObject();
}

// The file's object; false when the path has none or the file was refused.
bool writePath(JsonWriter &json, const QString &path, bool hashes) {
  // The second argument is the same true that every command in this set passes when opening a
  // file.
  const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  // A file object that exists but failed to read is reported with its own read error; a null
  // object falls back to the path-based reason.
  if (file && !file->readFailed()) {
    describe(json, path, *file, hashes);
    return true;
  }
  json.beginObject();
  PathJson::write(json, path);
  json.key("error");
  json.value(file ? file->readError().message : PathJson::missingReason(path));
  json.endObject();
  return false;
}

}  // namespace

// Members are written in a fixed order. duration and ratingCounter are widened to double and
// tagType to qint64 so that each picks the matching JsonWriter overload.
void describe(JsonWriter &json, const QString &path, const QMKAudioFile &file, bool hashes) {
  json.beginObject();
  PathJson::write(json, path);
  json.key("fileName");
  json.value(FileNames::shown(file.fileName()));
  json.key("fileType");
  json.value(file.eumFileType());
  json.key("fileKind");
  json.value(file.fileKind());
  json.key("fileSubType");
  json.value(file.eumFileSubType());
  json.key("tagType");
  json.value(qint64(file.tagType()));
  json.key("id3v2");
  json.beginObject();
  json.key("major");
  json.value(file.id3v2MajorVersion());
  json.key("revision");
  json.value(file.id3v2RevisionVersion());
  json.endObject();
  json.key("strTagVersion");
  json.stringOrNull(file.strTagVersion());
  json.key("duration");
  json.value(double(file.duration()));
  json.key("bitrate");
  json.value(file.bitrate());
  json.key("sampleRate");
  json.value(file.sampleRate());
  json.key("channels");
  json.value(file.channels());
  json.key("status");
  json.value(file.status());
  json.key("ratingCounter");
  json.value(double(file.ratingCounter()));
  json.key("fields");
  json.beginObject();
  const QMKFieldDictionary &dic = file.dicReadInfo();
  // Each field holds either text or a picture list: text becomes a JSON string, and a picture list
  // becomes an array from writePictures.
  for (auto it = dic.cbegin(); it != dic.cend(); ++it) {
    json.key(it.key());
    if (const QString *text = std::get_if<QString>(&it.value()))
      json.value(*text);
    else
      writePictures(json, std::get<QMKArtworkList>(it.value()), hashes);
  }
  json.endObject();
  json.key("custom");
  writeCustom(json, file.dicCustomTags());
  json.key("urlCustom");
  writeCustom(json, file.dicURLCustomTags());
  json.endObject();
}

int run(const QStringList &args, QIODevice &out, QTextStream &err) {
  bool hashes = false;
  bool optionsDone = false;
  QStringList paths;
  // Options are recognised only before "--"; after it every argument, even "--hashes", is a path.
  // A lone "-" fails the size check and is taken as a path.
  for (const QString &a : args) {
    if (!optionsDone && a == u"--") {
      optionsDone = true;
    } else if (!optionsDone && a == u"--hashes") {
      hashes = true;
    } else if (!optionsDone && a.startsWith(u'-') && a.size() > 1) {
      err << "quillmark-cli dump: unknown option \"" << a << "\"\n";
      return 2;
    } else {
      paths << a;
    }
  }
  if (paths.isEmpty()) {
    err << "usage: quillmark-cli dump [--hashes] FILE...\n";
    return 2;
  }
  // Each object goes out as soon as its file is read: nothing piles up for a long list.
  QByteArray buffer;
  JsonWriter json(buffer);
  json.beginArray();
  bool allRead = true;
  for (const QString &path : paths) {
    // writePath is called first so every file is written even after a failure, and && allRead
    // keeps any earlier false.
    allRead = writePath(json, path, hashes) && allRead;
    out.write(buffer);
    buffer.clear();
  }
  json.endArray();
  // The closing bracket goes out with a final newline after the last object.
  buffer += '\n';
  out.write(buffer);
  return allRead ? 0 : 1;
}

}  // namespace DumpCommand
