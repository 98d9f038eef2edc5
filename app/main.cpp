// Quill Mark desktop editor: process start.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>

#include "compnents/Shared/GlobalFun.h"
#include "library/MainWndController.h"
#include "library/VXScreenshotCommand.h"
#include "online/VXConfigManager.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/SystemDesktop.h"
#include "platform/widgets/WidgetPrompter.h"
#include "prefs/VXTrustedPathStore.h"

int main(int argc, char *argv[]) {
  if (VXScreenshotCommand::requested(argc, argv)) return VXScreenshotCommand::main(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuillMark"));
  QApplication::setApplicationDisplayName(GlobalFun::getProductName());
  QApplication::setApplicationVersion(GlobalFun::getAppVersion());
  QApplication::setDesktopFileName(QStringLiteral("quillmark"));

  QCommandLineParser parser;
  parser.setApplicationDescription(GlobalFun::getProductName() +
                                   QStringLiteral(" audio tag editor"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("paths"),
                               QStringLiteral("Audio files or folders to open."),
                               QStringLiteral("[paths...]"));
  parser.process(app);

  WidgetPrompter prompter;
  Prompter::setShared(&prompter);
  SystemDesktop desktop;
  Desktop::setShared(&desktop);
  // Folders the user granted before are trusted again before any file is opened.
  VXTrustedPathStore::sharedStore().restoreAccess();

  MainWndController window;
  window.show();
  // The online configuration, at start and whenever the editor becomes active; nothing is
  // sent while no service is set.
  VXConfigManager::sharedInstance().getOnlineConfig();
  QObject::connect(&app, &QGuiApplication::applicationStateChanged, &window,
                   [](Qt::ApplicationState state) {
                     if (state == Qt::ApplicationActive)
                       VXConfigManager::sharedInstance().getOnlineConfig();
                   });

  // Paths relative to where the editor was started; they are appended to the library.
  QStringList paths;
  for (const QString &arg : parser.positionalArguments())
    paths << QDir::cleanPath(QDir::current().absoluteFilePath(arg));
  if (!paths.isEmpty())
    QTimer::singleShot(0, &window, [&window, paths] { window.loadMediasWithPaths(paths, -1); });

  const int status = QApplication::exec();
  UserDefaults::standard().synchronize();
  Prompter::setShared(nullptr);
  Desktop::setShared(nullptr);
  return status;
}
