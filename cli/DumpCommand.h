#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

class JsonWriter;
class QMKAudioFile;

namespace DumpCommand {
// The dump form of one file object (what the editor would show for it) as a JSON object.
void describe(JsonWriter &json, const QString &path, const QMKAudioFile &file, bool hashes);
// `dump [--hashes] FILE...`: one JSON array on out, each file's object written as soon as
// the file is read; the exit code.
int run(const QStringList &args, QIODevice &out, QTextStream &err);
}  // namespace DumpCommand
