/*
 * Builds quoted CSV lines and writes a byte buffer to a new file without replacing any existing
 * one. writeNewFile splits the path into folder and name and adds the extension. It writes
 * everything to a mkostemp temporary file in the target folder, sets ordinary permissions and
 * syncs it. It then asks VXNoReplaceRename for the plain name, then numbered names, until one is
 * free. When no name is claimed, the temporary file is removed and the errno and its text are
 * stored in the optional QMKError.
 */
#include "editing/engine/VXCsvWriter.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "editing/engine/VXNoReplaceRename.h"
#include "editing/engine/VXRenameNameBuilder.h"
#include "editing/engine/VXRenamePaths.h"
#include "platform/FileNames.h"

namespace VXCsvWriter {

namespace {

QString describe(int err) {
  return QString::fromLocal8Bit(std::strerror(err));
}

// Always returns false; a null error just skips the report.
bool fail(QMKError *error, int code, const QString &message) {
  if (error) {
    error->domain = QStringLiteral("NSPOSIXErrorDomain");
    error->code = code;
    error->message = message;
  }
  return false;
}

}  // namespace

QString quoted(const QString &field) {
  QString out = field;
  // Every field is quoted, even a plain one: a"b becomes "a""b".
  out.replace(u'"', QStringLiteral("\"\""));
  return u'"' + out + u'"';
}

void appendLine(QByteArray &out, const QStringList &fields) {
  QString line;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i) line += u',';
    line += quoted(fields[i]);
  }
  out += line.toUtf8();
  out += '\n';
}

QString writeNewFile(const QString &path, const QString &extension, const QByteArray &bytes,
                     QMKError *error) {
  // "a.csv" has no folder (relative to the working directory), "/a.csv" has folder "/", and
  // "/x/a.csv" has "/x".
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString folder = slash < 0    ? QString()
                         : slash == 0 ? QStringLiteral("/")
                                      : path.left(slash);
  QString name = path.mid(slash + 1);
  if (name.isEmpty()) {
    fail(error, EINVAL, QStringLiteral("no file name given"));
    return {};
  }
  // The extension is appended unless the name already has it, for example report with csv becomes
  // report.csv.
  if (!extension.isEmpty() && VXRenameNameBuilder::extensionOf(name) != extension)
    name += u'.' + extension;
  const QString base = VXRenameNameBuilder::extensionOf(name).isEmpty()
                           ? name
                           : VXRenameNameBuilder::baseNameOf(name);
  const QString ext = VXRenameNameBuilder::extensionOf(name);
  // The prefix ends in exactly one slash, or is empty, so the joins below give "/x/name", "/name"
  // or "name".
  const QString prefix = folder.isEmpty() || folder == u"/" ? folder : folder + u'/';

  // The temporary file sits in the target's own folder, so the final rename never has to cross
  // file systems.
  QByteArray tmp = FileNames::encode(prefix + QStringLiteral(".qm-export-XXXXXX"));
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) {
    fail(error, errno, describe(errno));
    return {};
  }
  const char *data = bytes.constData();
  qsizetype left = bytes.size();
  int err = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, data, size_t(left));
    // A write interrupted by a signal is retried. A write of zero bytes counts as EIO, so the loop
    // cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    data += n;
    left -= n;
  }
  if (!err) {
    // mkostemp makes the file private; an export is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Syncing before the file gets its name means the named file already holds all the bytes.
    if (::fsync(fd) != 0) err = errno;
  }
  // A failed close still counts, unless an earlier error is already recorded.
  if (::close(fd) != 0 && !err) err = errno;
  QString written;
  // n = 0 tries the name as given, then numbered names up to 99999. EEXIST moves on to the next
  // name, and any other error stops the search.
  for (int n = 0; !err && n < 100000; ++n) {
    const QString candidate = prefix + (n == 0 ? name : VXRenamePaths::numbered(base, ext, n));
    const int claim = VXNoReplaceRename(tmp, FileNames::encode(candidate));
    if (claim == 0) {
      written = candidate;
      break;
    }
    if (claim != EEXIST) err = claim;
  }
  // Reached after a write error, a rename error or exhausted names, so the temporary file never
  // outlives a failure.
  if (written.isEmpty()) ::unlink(tmp.constData());
  if (written.isEmpty()) {
    // No error with no name means all candidates were taken, which is reported as EEXIST with "no
    // free name".
    fail(error, err ? err : EEXIST, err ? describe(err) : QStringLiteral("no free name"));
    return {};
  }
  return written;
}

}  // namespace VXCsvWriter
