#pragma once

#include <QMainWindow>
#include <QUrl>

#include "library/VXLibraryViewControllerDelegate.h"

class QSplitter;
class VXLibraryViewController;
class VXLoadingWndCtl;
class VXSegmentedControl;
class VXStatusTipsLabel;

// The main window: the library on the left, the editing area on the right, the status line
// at the bottom. There is one; sharedMainWndController() returns it while it exists.
class MainWndController : public QMainWindow, public VXLibraryViewControllerDelegate {
  Q_OBJECT
 public:
  explicit MainWndController(QWidget *parent = nullptr);
  ~MainWndController() override;

  static MainWndController *sharedMainWndController();
  // Defaults of every user setting, registered before anything reads them.
  static void registerUserDefaults();
  static QUrl helpURL();

  VXLibraryViewController *libViewCtl() const { return libViewCtl_; }
  VXLoadingWndCtl *loadWndCtl() const { return loadWndCtl_; }
  VXStatusTipsLabel *bottomTipsLbl() const { return bottomTipsLbl_; }
  VXSegmentedControl *librarySegmentCtl() const { return segLibrary_; }
  QWidget *editingArea() const { return editingArea_; }
  // The file the panes show (the library's selection when it was last announced).
  QMKAudioFilePtr shownFile() const { return shownFile_; }

  void loadMediasWithPaths(const QStringList &paths, int index);
  // True when no file of the current list is modified or has a pending encoding change.
  bool appShouldTerminate() const;

  // VXLibraryViewControllerDelegate
  void library(VXLibraryViewController *library, const QMKAudioFilePtr &file) override;
  void libraryContentDidChanged(VXLibraryViewController *library) override;
  void postBottomNotification(const QString &text) override;
  void showFileInfo() override;
  void playCurrentFile() override;
  void getHelpDown() override;

 public slots:
  void importFilesDown();
  void clearLibraryDown();
  void previousDown();
  void nextDown();
  void loadingPrgCanceled();

 private:
  void buildMenus();

  VXLibraryViewController *libViewCtl_ = nullptr;
  VXLoadingWndCtl *loadWndCtl_ = nullptr;
  VXStatusTipsLabel *bottomTipsLbl_ = nullptr;
  VXSegmentedControl *segLibrary_ = nullptr;
  QSplitter *splitter_ = nullptr;
  QWidget *editingArea_ = nullptr;
  QMKAudioFilePtr shownFile_;
};
