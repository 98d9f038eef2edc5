#pragma once

#include <QFileInfo>
#include <QString>

#include "platform/QMKError.h"

// Why a file could not be read. A reader fills one of these (kept on the object as its
// read error) when it refuses a file or TagLib cannot make sense of it; the message names
// the file and says what is wrong in printable text.
namespace QMKReadError {

inline const QString Domain = QStringLiteral("QMKRead");
constexpr int MissingCode = -3001;
// Not a regular file: a folder, a named pipe, a device or a socket.
constexpr int NotRegularCode = -3002;
// The file exists but may not be read (permissions).
constexpr int UnreadableCode = -3003;
// Its structure is unsafe to parse (nesting too deep, sizes out of range).
constexpr int DamagedCode = -3004;
// Not a file of the kind its name says (no such container or stream in it).
constexpr int NotThisKindCode = -3005;

inline void fill(QMKError *error, int code, const QString &message) {
  QMKError::fill(error, Domain, code, message);
}

// The file at path holds no readable container of the kind named ("an MPEG audio file").
inline void fillNotThisKind(QMKError *error, const QString &path, const QString &kind) {
  fill(error, NotThisKindCode,
       QStringLiteral("\u201C%1\u201D could not be read as %2.")
           .arg(QFileInfo(path).fileName(), kind));
}

}  // namespace QMKReadError
