#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace FromFilenameCommand {
// `from-filename --pattern PATTERN [--dry-run] FILE...`: fills fields from each file's name
// and saves it; one JSON object per file to out as it is done; the exit code.
int run(const QStringList &args, QIODevice &out, QTextStream &err);
}  // namespace FromFilenameCommand
