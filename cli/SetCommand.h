#pragma once

#include <QStringList>
#include <QTextStream>

namespace SetCommand {
// `set [options] FILE...`: edits each file's values and saves it in place; the exit code.
int run(const QStringList &args, QTextStream &out, QTextStream &err);
}  // namespace SetCommand
