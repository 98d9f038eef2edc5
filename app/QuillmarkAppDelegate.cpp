/*
 * Drives the editor from launch to quit around one owned main window. At launch it creates the
 * window, builds the preferences window and the menu actions, fetches the online configuration and
 * counts the launch. Then, on the next event-loop turn, it restores the remembered library or
 * opens the given arguments. A quillmark address becomes a deferred file chooser whose pick is
 * trusted and loaded; other paths go straight to the window. At quit the library's paths are
 * stored once, guarded by terminated_. The preferences window is built on first need and reused.
 */
#include "app/QuillmarkAppDelegate.h"

#include <taglib/taglib.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include "app/VXAppLog.h"
#include "app/VXOpenURLRequest.h"
#include "app/VXRememberedLibrary.h"
#include "compnents/Shared/GlobalFun.h"
#include "library/MainWndController.h"
#include "library/VXLibraryViewController.h"
#include "online/VXConfigManager.h"
#include "platform/Localizer.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "prefs/VXArtworkSettingViewCtl.h"
#include "prefs/VXCustomListViewCtl.h"
#include "prefs/VXMP3SettingViewCtl.h"
#include "prefs/VXOnlineSettingViewCtl.h"
#include "prefs/VXPreferencesWndCtl.h"
#include "prefs/VXTrustedPathStore.h"
#include "prefs/VXTrustedPathViewCtl.h"

#ifndef QMK_HELP_DIRS
// With the empty default, SkipEmptyParts leaves no folder in the list, so only the installed
// location is tried.
#define QMK_HELP_DIRS ""
#endif

const QString QuillmarkAppDelegate::AppStartUpTimesKey = QStringLiteral("AppStartUpTimesKey");

namespace {
constexpr int kTrustedPathsPane = 2;
}

QuillmarkAppDelegate::QuillmarkAppDelegate(QObject *parent) : QObject(parent) {}

QuillmarkAppDelegate::~QuillmarkAppDelegate() {
  // The preferences window is a child of the main window, and it is deleted here before window_ is
  // destroyed with the members. If the main window already destroyed it, the QPointer reads null
  // and the delete does nothing.
  delete preferWndCtl_;
}

QUrl QuillmarkAppDelegate::userGuideURL() {
  // Installed beside the executable's prefix, else the source tree's copy (a build run
  // from its build folder).
  QStringList dirs{QApplication::applicationDirPath() + QStringLiteral("/../share/quillmark/help")};
  // The macro is a colon-separated list: "a:b" adds folders a and b, which are tried in that order
  // after the installed location.
  dirs += QString::fromUtf8(QMK_HELP_DIRS).split(QLatin1Char(':'), Qt::SkipEmptyParts);
  for (const QString &dir : dirs) {
    const QFileInfo guide(dir + QStringLiteral("/index.html"));
    // The first folder holding index.html wins; canonicalFilePath resolves the "/../" of the
    // installed path.
    if (guide.isFile()) return QUrl::fromLocalFile(guide.canonicalFilePath());
  }
  return {};
}

void QuillmarkAppDelegate::applicationDidFinishLaunching(const QStringList &arguments) {
  // The main window registers every setting's default as it loads.
  window_ = std::make_unique<MainWndController>();
  MainWndController::setHelpURL(userGuideURL());
  // Both this signal and main() after exec() call applicationWillTerminate; its terminated_ flag
  // makes the second call return at once.
  connect(window_.get(), &MainWndController::aboutToTerminate, this,
          &QuillmarkAppDelegate::applicationWillTerminate);
  // The artwork pane shows the lyric settings while the online configuration allows them.
  VXArtworkSettingViewCtl::experimentalFlag() = [] {
    // The flag is a callback rather than a value, so the pane reads whatever configuration has
    // been fetched by the time it asks.
    return VXConfigManager::sharedInstance().experimental();
  };
  buildPreferences();
  buildMenus();
  VXConfigManager::sharedInstance().getOnlineConfig();
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) applicationDidBecomeActive();
          });

  UserDefaults &defaults = UserDefaults::standard();
  // Reads the stored count and writes it back plus one, so 4 becomes 5.
  defaults.setInteger(defaults.integerForKey(AppStartUpTimesKey) + 1, AppStartUpTimesKey);
  defaults.synchronize();

  window_->show();
  // The window is drawn first; the files come on the next turn of the event loop.
  QTimer::singleShot(0, this, [this, arguments] {
    if (arguments.isEmpty())
      restoreLibrary();
    else
      openArguments(arguments);
  });
}

void QuillmarkAppDelegate::buildPreferences() {
  // Called again from preferenceDown and enterPreferenceWithType; the panes are added only once.
  if (preferWndCtl_) return;
  // The main window as parent ties the lifetime to it, while Qt::Window still makes it a separate
  // top-level window.
  preferWndCtl_ = new VXPreferencesWndCtl(window_.get());
  preferWndCtl_->setWindowFlag(Qt::Window);
  // In the order shown; a further pane is one more addPane line.
  preferWndCtl_->addPane(new VXMP3SettingViewCtl);
  preferWndCtl_->addPane(new VXArtworkSettingViewCtl);
  preferWndCtl_->addPane(new VXTrustedPathViewCtl);
  preferWndCtl_->addPane(new VXCustomListViewCtl);
  preferWndCtl_->addPane(new VXOnlineSettingViewCtl);
  // The trusted-folders pane restores access to the stored folders as it is built, before
  // any file is opened.
  if (preferWndCtl_->selectedIndex() != kTrustedPathsPane) preferWndCtl_->selectPane(0);
}

void QuillmarkAppDelegate::buildMenus() {
  menuPrefer_ = new QAction(QIcon::fromTheme(QStringLiteral("preferences-system")),
                            Localizer::tr(QStringLiteral("Preferences...")), window_.get());
  menuPrefer_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  // The menu roles let Qt move these actions into the application menu on platforms that have one.
  menuPrefer_->setMenuRole(QAction::PreferencesRole);
  connect(menuPrefer_, &QAction::triggered, this, &QuillmarkAppDelegate::preferenceDown);
  // Inserting before the quit action puts Preferences, then a separator, directly above Quit in
  // the File menu.
  window_->fileMenu()->insertAction(window_->quitAction(), menuPrefer_);
  window_->fileMenu()->insertSeparator(window_->quitAction());
  window_->quitAction()->setText(
      Localizer::format(QStringLiteral("Quit %@"), GlobalFun::getProductName()));

  window_->helpMenu()->addSeparator();
  QAction *about = window_->helpMenu()->addAction(
      Localizer::format(QStringLiteral("About %@"), GlobalFun::getProductName()), this,
      &QuillmarkAppDelegate::aboutDown);
  about->setMenuRole(QAction::AboutRole);
}

void QuillmarkAppDelegate::restoreLibrary() {
  // Restoring is skipped when the setting is off, and when the stored list is empty or has no
  // file.
  if (!UserDefaults::standard().boolForKey(VXTrustedPathViewCtl::RestoreLibraryKey)) return;
  const QStringList paths = VXRememberedLibrary::load();
  if (paths.isEmpty()) return;
  qCDebug(lcApp) << "restoring" << paths.size() << "files";
  window_->libViewCtl()->restoreMediasWithPaths(paths);
}

void QuillmarkAppDelegate::openArguments(const QStringList &arguments) {
  QStringList paths;
  for (const QString &arg : arguments) {
    const QUrl url(arg);
    if (url.scheme().compare(VXOpenURLRequest::Scheme, Qt::CaseInsensitive) == 0)
      handleGetURLEvent(arg);
    else if (url.isLocalFile())
      paths << url.toLocalFile();
    else if (!arg.isEmpty())
      paths << arg;
  }
  // Each quillmark address gets its own chooser, but all remaining paths go to the window in one
  // load.
  if (!paths.isEmpty()) applicationOpenFiles(paths);
}

void QuillmarkAppDelegate::applicationOpenFiles(const QStringList &paths) {
  qCDebug(lcApp).noquote() << "open files:" << paths;
  // -1 is the position that appends at the end of the library.
  if (window_) window_->loadMediasWithPaths(paths, -1);
}

void QuillmarkAppDelegate::handleGetURLEvent(const QString &url) {
  // The query is parsed now and only the resulting map is captured.
  const QVariantMap query = VXOpenURLRequest::queryDictionary(url);
  // The caller returns before the chooser shows.
  QTimer::singleShot(0, this, [this, query] { handleOuterURLLaunch(query); });
}

void QuillmarkAppDelegate::handleOuterURLLaunch(const QVariantMap &query) {
  const QString path = query.value(QStringLiteral("path")).toString();
  if (path.isEmpty() || !window_) return;
  // Bringing the window forward first lets the chooser open over it.
  activate();
  Prompter::Chooser chooser;
  chooser.canChooseFiles = true;
  chooser.canChooseDirectories = true;
  // For "/music/a.mp3" the chooser opens in "/music" with "a.mp3" preselected.
  chooser.directory = QFileInfo(path).absolutePath();
  chooser.fileName = QFileInfo(path).fileName();
  chooser.parent = window_.get();
  const QStringList chosen = Prompter::shared().openFiles(chooser);
  if (chosen.isEmpty()) return;
  // Only the first chosen entry is added to the trusted store and opened, even when several were
  // picked.
  VXTrustedPathStore::sharedStore().addToBookmarkWithPath(chosen.first());
  applicationOpenFiles({chosen.first()});
}

bool QuillmarkAppDelegate::applicationShouldTerminate() {
  // With no window there is nothing to ask about, so quitting is allowed.
  return !window_ || window_->close();
}

void QuillmarkAppDelegate::applicationWillTerminate() {
  if (terminated_ || !window_) return;
  terminated_ = true;
  QStringList paths;
  const auto &items = window_->libViewCtl()->aryItems();
  paths.reserve(items.size());
  // Paths are taken in library order, the order load() later returns them in.
  for (const auto &file : items) paths << file->filePath();
  // A failed write is only logged; quitting goes on and the settings are still flushed.
  if (!VXRememberedLibrary::store(paths))
    qCWarning(lcApp).noquote() << "could not keep the library in"
                               << VXRememberedLibrary::filePath();
  UserDefaults::standard().synchronize();
}

void QuillmarkAppDelegate::applicationDidBecomeActive() {
  VXConfigManager::sharedInstance().getOnlineConfig();
}

void QuillmarkAppDelegate::activate() {
  if (!window_) return;
  // show() un-hides the window, raise() stacks it on top and activateWindow() asks for keyboard
  // focus.
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QuillmarkAppDelegate::preferenceDown() {
  buildPreferences();
  preferWndCtl_->showWindow();
}

void QuillmarkAppDelegate::enterPreferenceWithType(int index) {
  buildPreferences();
  preferWndCtl_->enterPreferenceWithType(index);
}

void QuillmarkAppDelegate::aboutDown() {
  const QString product = GlobalFun::getProductName();
  // The TagLib numbers come from the header macros the program was built against; the Qt version
  // is the one running.
  QMessageBox::about(
      window_.get(), Localizer::format(QStringLiteral("About %@"), product),
      QStringLiteral("<h3>%1 %2</h3><p>%3</p><p>Qt %4, TagLib %5.%6.%7</p>")
          .arg(product, GlobalFun::getAppVersion(),
               Localizer::tr(QStringLiteral("An editor for the tags of audio files.")),
               QString::fromLatin1(qVersion()))
          .arg(TAGLIB_MAJOR_VERSION)
          .arg(TAGLIB_MINOR_VERSION)
          .arg(TAGLIB_PATCH_VERSION));
}
