#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/QMKError.h"

// Comma-separated text: every field quoted, quotes inside doubled, fields separated by
// single commas, each line ended by one "\n"; UTF-8 without a byte-order mark.
namespace VXCsvWriter {

QString quoted(const QString &field);
// Appends one line of quoted fields.
void appendLine(QByteArray &out, const QStringList &fields);

// Writes bytes to path, or to path with "(1)", "(2)", ... before the extension when a file
// of that name exists, with `extension` added when the name lacks it. The write is atomic
// and never replaces anything: the bytes go to a synced temporary file that is then linked
// under the first free name. The path written, or empty with the reason in error.
QString writeNewFile(const QString &path, const QString &extension, const QByteArray &bytes,
                     QMKError *error = nullptr);

}  // namespace VXCsvWriter
