#include "cli/DumpCommand.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "tagmodel/QMKAudioFileMgr.h"

namespace DumpCommand {

namespace {

// Keys of the dump's own objects, in the order they are written. Maps of the file's data
// (fields and custom tags) are written in sorted key order instead.
const QStringList &knownOrder() {
  static const QStringList order = {
      "path",          "error",         "fileName", "fileType",   "fileKind",
      "fileSubType",   "tagType",       "id3v2",    "major",      "revision",
      "strTagVersion", "duration",      "bitrate",  "sampleRate", "channels",
      "status",        "ratingCounter", "fields",   "custom",     "urlCustom",
      "format",        "width",         "height",   "bytes",      "sha256"};
  return order;
}

bool holdsFileData(const QString &key) {
  return key == u"fields" || key == u"custom" || key == u"urlCustom";
}

QByteArray scalar(const QJsonValue &v) {
  // Qt's writer escapes strings and formats numbers; strip the array around the value.
  const QByteArray json = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return json.mid(1, json.size() - 2);
}

void write(const QJsonValue &v, int depth, bool ownKeys, QByteArray &out) {
  const QByteArray pad(2 * (depth + 1), ' ');
  const QByteArray closePad(2 * depth, ' ');
  if (v.isArray()) {
    const QJsonArray a = v.toArray();
    if (a.isEmpty()) {
      out += "[]";
      return;
    }
    out += "[\n";
    for (qsizetype i = 0; i < a.size(); ++i) {
      out += pad;
      write(a.at(i), depth + 1, true, out);
      out += i + 1 < a.size() ? ",\n" : "\n";
    }
    out += closePad + "]";
    return;
  }
  if (v.isObject()) {
    const QJsonObject o = v.toObject();
    if (o.isEmpty()) {
      out += "{}";
      return;
    }
    QStringList keys;
    if (ownKeys) {
      for (const QString &k : knownOrder())
        if (o.contains(k)) keys << k;
      for (const QString &k : o.keys())
        if (!keys.contains(k)) keys << k;
    } else {
      keys = o.keys();  // sorted
    }
    out += "{\n";
    for (qsizetype i = 0; i < keys.size(); ++i) {
      out += pad + scalar(keys[i]) + ": ";
      write(o.value(keys[i]), depth + 1, !(ownKeys && holdsFileData(keys[i])), out);
      out += i + 1 < keys.size() ? ",\n" : "\n";
    }
    out += closePad + "}";
    return;
  }
  out += scalar(v);
}

QJsonValue stringOrNull(const QString &s) {
  return s.isNull() ? QJsonValue() : QJsonValue(s);
}

QJsonObject customJson(const QMKCustomTags &tags) {
  QJsonObject o;
  for (auto it = tags.cbegin(); it != tags.cend(); ++it) o.insert(it.key(), it.value());
  return o;
}

QJsonArray picturesJson(const QMKArtworkList &pictures, bool hashes) {
  QJsonArray out;
  for (const Artwork &art : pictures) {
    const QByteArray bytes = art.data();
    QJsonObject p{{"format", QString::fromLatin1(art.format())},
                  {"width", art.size().width()},
                  {"height", art.size().height()},
                  {"bytes", qint64(bytes.size())}};
    if (hashes)
      p.insert("sha256", QString::fromLatin1(
                             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    out.append(p);
  }
  return out;
}

}  // namespace

QJsonObject describe(const QString &path, const QMKAudioFile &file, bool hashes) {
  QJsonObject fields;
  const QMKFieldDictionary &dic = file.dicReadInfo();
  for (auto it = dic.cbegin(); it != dic.cend(); ++it) {
    if (const QString *text = std::get_if<QString>(&it.value()))
      fields.insert(it.key(), *text);
    else
      fields.insert(it.key(), picturesJson(std::get<QMKArtworkList>(it.value()), hashes));
  }
  return {
      {"path", path},
      {"fileName", file.fileName()},
      {"fileType", file.eumFileType()},
      {"fileKind", file.fileKind()},
      {"fileSubType", file.eumFileSubType()},
      {"tagType", file.tagType()},
      {"id3v2",
       QJsonObject{{"major", file.id3v2MajorVersion()}, {"revision", file.id3v2RevisionVersion()}}},
      {"strTagVersion", stringOrNull(file.strTagVersion())},
      {"duration", file.duration()},
      {"bitrate", file.bitrate()},
      {"sampleRate", file.sampleRate()},
      {"channels", file.channels()},
      {"status", file.status()},
      {"ratingCounter", double(file.ratingCounter())},
      {"fields", fields},
      {"custom", customJson(file.dicCustomTags())},
      {"urlCustom", customJson(file.dicURLCustomTags())},
  };
}

QJsonObject describePath(const QString &path, bool hashes, bool *ok) {
  const QMKAudioFilePtr file = QMKAudioFileMgr::createAudioFileWithPath(path, true);
  if (ok) *ok = file && !file->readFailed();
  if (!file) {
    const QFileInfo info(path);
    const QString why =
        info.exists() ? QStringLiteral("not a file") : QStringLiteral("no such file");
    return {{"path", path}, {"error", why}};
  }
  if (file->readFailed()) return {{"path", path}, {"error", file->readError().message}};
  return describe(path, *file, hashes);
}

QByteArray toJson(const QList<QJsonObject> &items) {
  QJsonArray array;
  for (const QJsonObject &o : items) array.append(o);
  QByteArray out;
  write(array, 0, true, out);
  out += "\n";
  return out;
}

int run(const QStringList &args, QTextStream &out, QTextStream &err) {
  bool hashes = false;
  bool optionsDone = false;
  QStringList paths;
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
  QList<QJsonObject> items;
  bool allRead = true;
  for (const QString &path : paths) {
    bool ok = false;
    items << describePath(path, hashes, &ok);
    allRead = allRead && ok;
  }
  out << QString::fromUtf8(toJson(items));
  out.flush();
  return allRead ? 0 : 1;
}

}  // namespace DumpCommand
