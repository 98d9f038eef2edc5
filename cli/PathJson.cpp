/*
 * Writes a file's path into a JSON object and explains why a path gave no file object, both
 * working from the name's exact bytes.
 */
#include "cli/PathJson.h"

#include <sys/stat.h>

#include "cli/JsonWriter.h"
#include "platform/FileNames.h"

namespace PathJson {

void write(JsonWriter &json, const QString &path) {
  json.key("path");
  json.value(FileNames::shown(path));
  if (FileNames::hasRawBytes(path)) {
    json.key("pathBytes");
    json.value(QString::fromLatin1(FileNames::encode(path).toBase64()));
  }
}

QString missingReason(const QString &path) {
  struct stat st;
  // Anything that stat finds at the path, such as a folder, counts as "not a file"; only a path
  // stat cannot reach is "no such file".
  return ::stat(FileNames::encode(path).constData(), &st) == 0 ? QStringLiteral("not a file")
                                                               : QStringLiteral("no such file");
}

}  // namespace PathJson
