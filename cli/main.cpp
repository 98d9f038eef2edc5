// quillmark-cli: the tag model without windows, for scripts and format checks.
#include <QCoreApplication>
#include <QTextStream>

#include "cli/DumpCommand.h"
#include "cli/SetCommand.h"
#include "compnents/Shared/DefaultSettings.h"
#include "compnents/Shared/GlobalFun.h"

namespace {
const char kUsage[] =
    "usage: quillmark-cli dump [--hashes] FILE...\n"
    "       quillmark-cli set [options] FILE...   (quillmark-cli set --help)\n"
    "       quillmark-cli --version\n";
}

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("QuillMark"));
  QCoreApplication::setApplicationVersion(GlobalFun::getAppVersion());
  QTextStream out(stdout);
  QTextStream err(stderr);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty() || args.first() == u"--help" || args.first() == u"-h") {
    (args.isEmpty() ? err : out) << kUsage;
    return args.isEmpty() ? 2 : 0;
  }
  if (args.first() == u"--version") {
    out << "quillmark-cli " << GlobalFun::getAppVersion() << "\n";
    return 0;
  }
  // Settings read by the commands fall back to the editor's registered defaults.
  DefaultSettings::registerUserDefaults();
  if (args.first() == u"dump") return DumpCommand::run(args.mid(1), out, err);
  if (args.first() == u"set") return SetCommand::run(args.mid(1), out, err);
  err << "quillmark-cli: unknown command \"" << args.first() << "\"\n" << kUsage;
  return 2;
}
