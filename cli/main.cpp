// quillmark-cli: the tag model without windows, for scripts and format checks.
#include <QCoreApplication>
#include <QTextStream>

#include "compnents/Shared/GlobalFun.h"

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("QuillMark"));
  QCoreApplication::setApplicationVersion(GlobalFun::getAppVersion());
  QTextStream out(stdout);
  QTextStream err(stderr);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
    out << "usage: quillmark-cli --version\n";
    return args.isEmpty() ? 2 : 0;
  }
  if (args.first() == QLatin1String("--version")) {
    out << "quillmark-cli " << GlobalFun::getAppVersion() << "\n";
    return 0;
  }
  err << "quillmark-cli: unknown command \"" << args.first() << "\"\n";
  return 2;
}
