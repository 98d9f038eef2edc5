#pragma once

#include <QByteArray>

// Renames src to dst only when nothing is at dst, atomically: renameat2 with
// RENAME_NOREPLACE, or a hard link and an unlink on file systems without it. 0, or the
// errno: EEXIST when dst is taken, EXDEV when they are on different file systems.
int VXNoReplaceRename(const QByteArray &src, const QByteArray &dst);
