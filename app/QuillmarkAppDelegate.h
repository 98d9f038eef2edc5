#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>

#include "prefs/VXPreferencesWndCtl.h"

class MainWndController;
class QAction;

// The application shell: start-up, files and addresses opened from outside, the
// preferences window, About and Help, and quitting. Lives for the whole process; owns the
// main window and the preferences window.
class QuillmarkAppDelegate : public QObject {
  Q_OBJECT
 public:
  static const QString AppStartUpTimesKey;  // "AppStartUpTimesKey": launches so far

  explicit QuillmarkAppDelegate(QObject *parent = nullptr);
  ~QuillmarkAppDelegate() override;

  // Builds and shows the main window and the preferences, counts the launch, then (on the
  // event loop, once the window is up) opens `arguments` (paths and quillmark:// or
  // file:// addresses) or, with none, the library remembered from the last run.
  void applicationDidFinishLaunching(const QStringList &arguments = {});
  // Paths and addresses from the command line or another launch; addresses of the
  // quillmark scheme go to handleGetURLEvent, the rest are appended to the library.
  void openArguments(const QStringList &arguments);
  // Appends the paths at the end of the library.
  void applicationOpenFiles(const QStringList &paths);
  // A quillmark://open?path=... address: handled on the next turn of the event loop.
  void handleGetURLEvent(const QString &url);
  // Asks for files or folders starting where "path" points; the chosen ones are trusted and
  // opened. Nothing without a path.
  void handleOuterURLLaunch(const QVariantMap &query);
  // Closing the main window is quitting: true when it closed (after the question, when
  // files have unsaved edits).
  bool applicationShouldTerminate();
  // Stores the remembered library and the settings.
  void applicationWillTerminate();
  // Asks for the online configuration again (at most once a minute).
  void applicationDidBecomeActive();
  // Brings the main window to the front.
  void activate();

  void preferenceDown();
  void enterPreferenceWithType(int index);
  void aboutDown();

  MainWndController *window() const { return window_.get(); }
  VXPreferencesWndCtl *preferWndCtl() const { return preferWndCtl_; }
  QAction *menuPrefer() const { return menuPrefer_; }

  // The bundled user guide's address (empty when it is not installed).
  static QUrl userGuideURL();

 private:
  void buildPreferences();
  void buildMenus();
  void restoreLibrary();

  std::unique_ptr<MainWndController> window_;
  QPointer<VXPreferencesWndCtl> preferWndCtl_;
  QAction *menuPrefer_ = nullptr;
  bool terminated_ = false;
};
