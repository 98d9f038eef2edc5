// Quill Mark desktop editor: process start.
#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QTextStream>

#include "compnents/Shared/GlobalFun.h"

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuillMark"));
  QApplication::setApplicationDisplayName(GlobalFun::getProductName());
  QApplication::setApplicationVersion(GlobalFun::getAppVersion());

  QCommandLineParser parser;
  parser.setApplicationDescription(GlobalFun::getProductName() + QStringLiteral(" audio tag editor"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("paths"),
                               QStringLiteral("Audio files or folders to open."),
                               QStringLiteral("[paths...]"));
  parser.process(app);

  QMainWindow window;
  window.setWindowTitle(GlobalFun::getProductName());
  window.resize(1100, 700);
  window.show();
  return QApplication::exec();
}
