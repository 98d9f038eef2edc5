#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace RenameCommand {
// `rename --pattern PATTERN [...] FILE...`: moves each file to the name its tags build, in
// argument order, writing one JSON object per file to out as it is done; the exit code.
int run(const QStringList &args, QIODevice &out, QTextStream &err);
}  // namespace RenameCommand
