#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace ExportCsvCommand {
// `export-csv [--columns ID,...] [-o OUT] FILE...`: the library table's CSV of the files;
// the exit code.
int run(const QStringList &args, QIODevice &out, QTextStream &err);
}  // namespace ExportCsvCommand
