// quillmark-cli: the tag model without windows, for scripts and format checks.
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include "cli/DownloadCommand.h"
#include "cli/DumpCommand.h"
#include "cli/ExportCsvCommand.h"
#include "cli/FromFilenameCommand.h"
#include "cli/MusicBrainzCommand.h"
#include "cli/RenameCommand.h"
#include "cli/ReplaceCommand.h"
#include "cli/SetCommand.h"
#include "compnents/Shared/DefaultSettings.h"
#include "compnents/Shared/GlobalFun.h"
#include "platform/FileNames.h"

namespace {
const char kUsage[] =
    "usage: quillmark-cli dump [--hashes] FILE...\n"
    "       quillmark-cli set [options] FILE...   (quillmark-cli set --help)\n"
    "       quillmark-cli rename --pattern PATTERN [options] FILE...   (rename --help)\n"
    "       quillmark-cli from-filename --pattern PATTERN [--dry-run] FILE...\n"
    "       quillmark-cli replace --find TEXT [options] FILE...   (replace --help)\n"
    "       quillmark-cli export-csv [--columns ID,ID...] [-o OUT] FILE...\n"
    "       quillmark-cli download (--artwork | --lyrics) [options] FILE...   (download --help)\n"
    "       quillmark-cli musicbrainz [options] FILE   (quillmark-cli musicbrainz --help)\n"
    "       quillmark-cli --version\n"
    "\n"
    "stdout carries only the result: a JSON array with one object per file, written as\n"
    "each file is done; messages go to stderr. The exit status is 1 when a file failed,\n"
    "2 for a bad command line.\n"
    "File names are bytes. A name that is not valid UTF-8 is shown in \"path\" with each\n"
    "such byte as U+FFFD, and its exact bytes are given in \"pathBytes\" (base64), e.g.\n"
    "  quillmark-cli dump \"$f\" | jq -r '.[0].pathBytes' | base64 -d\n";

// Arguments as the exact bytes they are: QCoreApplication::arguments() would turn a
// file name that is not UTF-8 into U+FFFD.
QStringList argumentsOf(int argc, char *argv[]) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << FileNames::decode(QByteArray(argv[i]));
  return args;
}
}  // namespace

int main(int argc, char *argv[]) {
  // A save allocates and frees a tag's worth of buffers per file; handing that memory back
  // to the kernel after every file and faulting it in again for the next cost more than
  // the parsing itself.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  // The result gets stdout to itself: fd 1 now leads to stderr, so whatever a library
  // prints there (a debug line, a stray printf) cannot break the JSON a script reads.
  const int resultFd = ::dup(STDOUT_FILENO);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  QFile result;
  if (resultFd >= 0)
    result.open(resultFd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                QFileDevice::AutoCloseHandle);

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("QuillMark"));
  QCoreApplication::setApplicationVersion(GlobalFun::getAppVersion());
  QTextStream err(stderr);
  const QStringList args = argumentsOf(argc, argv);
  if (args.isEmpty() || args.first() == u"--help" || args.first() == u"-h") {
    if (args.isEmpty())
      err << kUsage;
    else
      result.write(kUsage);
    return args.isEmpty() ? 2 : 0;
  }
  if (args.first() == u"--version") {
    result.write("quillmark-cli " + GlobalFun::getAppVersion().toUtf8() + "\n");
    return 0;
  }
  // Settings read by the commands fall back to the editor's registered defaults.
  DefaultSettings::registerUserDefaults();
  if (args.first() == u"dump") return DumpCommand::run(args.mid(1), result, err);
  if (args.first() == u"set") return SetCommand::run(args.mid(1), result, err);
  if (args.first() == u"rename") return RenameCommand::run(args.mid(1), result, err);
  if (args.first() == u"from-filename") return FromFilenameCommand::run(args.mid(1), result, err);
  if (args.first() == u"replace") return ReplaceCommand::run(args.mid(1), result, err);
  if (args.first() == u"export-csv") return ExportCsvCommand::run(args.mid(1), result, err);
  if (args.first() == u"download") return DownloadCommand::run(args.mid(1), result, err);
  if (args.first() == u"musicbrainz") return MusicBrainzCommand::run(args.mid(1), result, err);
  err << "quillmark-cli: unknown command \"" << args.first() << "\"\n" << kUsage;
  return 2;
}
