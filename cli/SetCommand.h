#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace SetCommand {
// `set [options] FILE...`: edits each file's values and saves it in place, writing one
// JSON object per file to out as it is done; the exit code.
int run(const QStringList &args, QIODevice &out, QTextStream &err);
}  // namespace SetCommand
