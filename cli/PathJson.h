#pragma once

#include <QString>

class JsonWriter;

namespace PathJson {
// The "path" member of a file's object, and "pathBytes" (the name's exact bytes in
// base64) when the name holds bytes that are not UTF-8: "path" then shows each as U+FFFD.
void write(JsonWriter &json, const QString &path);
// Why a path has no file object: "no such file" or "not a file".
QString missingReason(const QString &path);
}  // namespace PathJson
