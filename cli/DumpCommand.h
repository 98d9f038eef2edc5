#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTextStream>

class QMKAudioFile;

namespace DumpCommand {
// The dump form of one file object: what the editor would show for it.
QJsonObject describe(const QString &path, const QMKAudioFile &file, bool hashes);
// The dump form of a path: its file object as the factory reads it, or {"path", "error"}.
QJsonObject describePath(const QString &path, bool hashes, bool *ok = nullptr);
// Indented JSON of a list of described files, keys in the dump's fixed order.
QByteArray toJson(const QList<QJsonObject> &items);
// `dump [--hashes] FILE...`; the exit code.
int run(const QStringList &args, QTextStream &out, QTextStream &err);
}  // namespace DumpCommand
