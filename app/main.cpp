// Quill Mark desktop editor: process start.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

#include "app/QuillmarkAppDelegate.h"
#include "app/VXSingleInstance.h"
#include "compnents/Shared/GlobalFun.h"
#include "library/VXScreenshotCommand.h"
#include "platform/Desktop.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/SystemDesktop.h"
#include "platform/widgets/WidgetPrompter.h"

int main(int argc, char *argv[]) {
  // The screenshot command is checked before any QApplication exists and gets the raw argv.
  if (VXScreenshotCommand::requested(argc, argv)) return VXScreenshotCommand::main(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuillMark"));
  QApplication::setApplicationDisplayName(GlobalFun::getProductName());
  QApplication::setApplicationVersion(GlobalFun::getAppVersion());
  QApplication::setDesktopFileName(QStringLiteral("org.quillmark.QuillMark"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.quillmark.QuillMark")));

  QCommandLineParser parser;
  parser.setApplicationDescription(GlobalFun::getProductName() +
                                   QStringLiteral(" audio tag editor"));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption newInstance(
      QStringLiteral("new-instance"),
      QStringLiteral("Start a separate editor instead of handing the files to a running one."));
  parser.addOption(newInstance);
  parser.addPositionalArgument(
      QStringLiteral("paths"),
      QStringLiteral("Audio files or folders to open, or quillmark://open?path=... addresses."),
      QStringLiteral("[paths...]"));
  // process() handles --help and --version itself and exits.
  parser.process(app);

  // Relative paths are taken from where the editor was started; addresses stay as given.
  QStringList arguments;
  for (const QString &arg : parser.positionalArguments()) {
    // Started in /home/u/Music, "a.mp3" becomes "/home/u/Music/a.mp3". The running instance, whose
    // working folder may differ, thus receives absolute paths.
    const QString scheme = QUrl(arg).scheme();
    if (scheme == QLatin1String("file") || scheme == QLatin1String("quillmark"))
      arguments << arg;
    else
      arguments << QDir::cleanPath(QDir::current().absoluteFilePath(arg));
  }

  VXSingleInstance instance;
  // With --new-instance nothing is registered. A successful registration continues here, and so
  // does a failed forward, leaving this launch to run on its own.
  if (!parser.isSet(newInstance) && !instance.registerService() &&
      VXSingleInstance::forwardToRunning(arguments))
    return 0;

  WidgetPrompter prompter;
  // The shared pointers refer to these stack objects and are cleared below, before the objects go
  // out of scope.
  Prompter::setShared(&prompter);
  SystemDesktop desktop;
  Desktop::setShared(&desktop);

  QuillmarkAppDelegate delegate;
  QObject::connect(&instance, &VXSingleInstance::openRequested, &delegate,
                   [&delegate](const QStringList &args) {
                     delegate.activate();
                     delegate.openArguments(args);
                   });
  delegate.applicationDidFinishLaunching(arguments);

  const int status = QApplication::exec();
  // Stores the library in case the window's own aboutToTerminate did not; the delegate ignores a
  // second call.
  delegate.applicationWillTerminate();
  Prompter::setShared(nullptr);
  Desktop::setShared(nullptr);
  return status;
}
