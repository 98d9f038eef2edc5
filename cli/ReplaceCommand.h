#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace ReplaceCommand {
// `replace --find TEXT [...] FILE...`: replaces text in each file's values and saves the
// files that changed; one JSON object per file to out as it is done; the exit code.
int run(const QStringList &args, QIODevice &out, QTextStream &err);
}  // namespace ReplaceCommand
