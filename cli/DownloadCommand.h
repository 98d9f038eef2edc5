#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace DownloadCommand {
// `download (--artwork | --lyrics) [--dry-run] [--setting K=V ...] FILE...`: the batch
// download of album pictures or lyrics over the files, each saved unless --dry-run; one JSON
// object per file to out as it is done; the exit code.
int run(const QStringList &args, QIODevice &out, QTextStream &err);
}  // namespace DownloadCommand
