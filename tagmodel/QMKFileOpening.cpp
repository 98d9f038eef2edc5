/*
 * Opens audio files for reading and phrases the reason when a file is refused. refusal checks
 * existence, file type and readability by name and returns a message with a read-error code. open
 * repeats the name checks and opens a descriptor. It then checks the type again on the descriptor
 * and, when fileType is given, runs the nesting scan on it. Finally it hands the descriptor to a
 * TagLib FileStream that still reports the path. openStream and openForReading differ only in
 * whether the scan runs.
 */
#include "tagmodel/QMKFileOpening.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/FileNames.h"
#include "tagmodel/QMKNestingScan.h"
#include "tagmodel/QMKReadError.h"

namespace QMKFileOpening {

namespace {

// A stream over a descriptor that still answers with the file's name, as one opened by
// name would (pictures are fetched again through it).
class NamedFileStream : public TagLib::FileStream {
 public:
  // name_ keeps the encoded path bytes alive for the pointer that name() returns.
  NamedFileStream(int fd, QByteArray name) : TagLib::FileStream(fd, true), name_(std::move(name)) {}
  TagLib::FileName name() const override { return name_.constData(); }

 private:
  QByteArray name_;
};

QString quoted(const QString &path) {
  return QStringLiteral("\u201C%1\u201D").arg(QFileInfo(path).fileName());
}

// Types are checked in the order folder, pipe, device, socket; anything else gets the general
// wording.
QString kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  return QStringLiteral("not a regular file");
}

QString notRegular(const QString &path, mode_t mode) {
  return QStringLiteral("%1 is not a regular file (%2); it was not opened.")
      .arg(quoted(path), kindOf(mode));
}

// The strerror text is converted from the local 8-bit encoding for the message.
QString cannotRead(const QString &path, int err) {
  return QStringLiteral("%1 cannot be read: %2.")
      .arg(quoted(path), QString::fromLocal8Bit(std::strerror(err)));
}

}  // namespace

QString refusal(const QString &path, int *code) {
  int ignored = 0;
  // The code argument is optional; without it the code goes to a local that is thrown away.
  if (!code) code = &ignored;
  const QByteArray name = FileNames::encode(path);
  struct stat st {};
  // An empty path, or any stat failure, is reported as a missing file.
  if (path.isEmpty() || ::stat(name.constData(), &st) != 0) {
    *code = QMKReadError::MissingCode;
    return QStringLiteral("%1 does not exist.").arg(quoted(path));
  }
  if (!S_ISREG(st.st_mode)) {
    *code = QMKReadError::NotRegularCode;
    return notRegular(path, st.st_mode);
  }
  // Readability is tested only after the file is known to be regular.
  if (::access(name.constData(), R_OK) != 0) {
    *code = QMKReadError::UnreadableCode;
    return cannotRead(path, errno);
  }
  *code = 0;
  // An empty message with code 0 means the file passed every check.
  return {};
}

namespace {

// openStream, and when fileType is given, the nesting scan, made on the descriptor before
// TagLib's stream takes it (its offset untouched).
std::unique_ptr<TagLib::FileStream> open(const QString &path, int fileType, QMKError *error) {
  const QByteArray name = FileNames::encode(path);
  struct stat st {};
  if (path.isEmpty() || ::stat(name.constData(), &st) != 0) {
    QMKReadError::fill(error, QMKReadError::MissingCode,
                       QStringLiteral("%1 does not exist.").arg(quoted(path)));
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    QMKReadError::fill(error, QMKReadError::NotRegularCode, notRegular(path, st.st_mode));
    return nullptr;
  }
  // O_NONBLOCK stays on: it changes nothing for a regular file, and a file read for a
  // library is opened by the thousand.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // errno is saved at once, before the message is built.
    const int err = errno;
    QMKReadError::fill(error,
                       err == ENOENT ? QMKReadError::MissingCode : QMKReadError::UnreadableCode,
                       cannotRead(path, err));
    return nullptr;
  }
  // The type is checked again on the descriptor, since the path may have changed between stat and
  // open. This also refreshes st, so the scan uses the opened file's size.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    QMKReadError::fill(error, QMKReadError::NotRegularCode, notRegular(path, st.st_mode));
    ::close(fd);
    return nullptr;
  }
  QString problem;
  // A negative fileType skips the nesting scan.
  if (fileType >= 0 && !QMKNestingScan::check(fd, st.st_size, fileType, &problem)) {
    QMKReadError::fill(
        error, QMKReadError::DamagedCode,
        QStringLiteral("%1 is damaged (%2); it was not read.").arg(quoted(path), problem));
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<TagLib::FileStream> stream =
      std::make_unique<NamedFileStream>(fd, name);  // owns fd once open
  // If the stream did not open, the descriptor is closed here and the file is reported unreadable.
  if (!stream->isOpen()) {
    ::close(fd);
    QMKReadError::fill(error, QMKReadError::UnreadableCode, cannotRead(path, EIO));
    return nullptr;
  }
  return stream;
}

}  // namespace

std::unique_ptr<TagLib::FileStream> openStream(const QString &path, QMKError *error) {
  // -1 tells open to skip the nesting scan.
  return open(path, -1, error);
}

std::unique_ptr<TagLib::FileStream> openForReading(const QString &path, int fileType,
                                                   QMKError *error) {
  return open(path, fileType, error);
}

}  // namespace QMKFileOpening
