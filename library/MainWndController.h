#pragma once

#include <QMainWindow>
#include <QMap>
#include <QUrl>
#include <functional>

#include "editing/VXEditorHost.h"
#include "library/VXEditingTabs.h"
#include "library/VXLibraryViewControllerDelegate.h"
#include "library/VXSaveEngineHost.h"

class MainWndMusicBrainz;
class MyTableView;
class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class VXBaseTabItemViewCtl;
class VXConfirmExportWndCtl;
class VXDownloadController;
class VXEditorViewController;
class VXFileNameToTagWndCtlV1;
class VXFindAndReplaceWndCtl;
class VXRenameWndCtl;
class VXLibraryViewController;
class VXLoadingWndCtl;
class VXMiniPlayerViewController;
class VXSegmentedControl;
class VXStatusTipsLabel;

// The main window: the library on the left, the editing area on the right, the status line
// at the bottom. There is one; sharedMainWndController() returns it while it exists.
class MainWndController : public QMainWindow,
                          public VXLibraryViewControllerDelegate,
                          public VXEditorHost,
                          public VXSaveEngineHost {
  Q_OBJECT
 public:
  explicit MainWndController(QWidget *parent = nullptr);
  ~MainWndController() override;

  static MainWndController *sharedMainWndController();
  // Defaults of every user setting, registered before anything reads them.
  static void registerUserDefaults();
  // The user guide Help opens; the application sets it to the bundled guide at start.
  static QUrl helpURL();
  static void setHelpURL(const QUrl &url);

  VXLibraryViewController *libViewCtl() const { return libViewCtl_; }
  VXLoadingWndCtl *loadWndCtl() const override { return loadWndCtl_; }
  VXStatusTipsLabel *bottomTipsLbl() const { return bottomTipsLbl_; }
  VXSegmentedControl *librarySegmentCtl() const { return segLibrary_; }
  // The tabs of the editor panes; other panes are added with editingArea()->addPane(...).
  VXEditingTabs *editingArea() const { return tabView_; }
  VXEditorViewController *editViewCtl() const { return editViewCtl_; }
  VXConfirmExportWndCtl *confirmWndCtl() const { return confirmWndCtl_; }
  VXDownloadController *downloadCtl() const { return downloadCtl_; }
  VXMiniPlayerViewController *miniPlayer() const { return miniPlayer_; }
  // The file the panes show (the library's selection when it was last announced).
  QMKAudioFilePtr shownFile() const { return shownFile_; }

  void loadMediasWithPaths(const QStringList &paths, int index);
  // True when no file of the whole library (files hidden by a search too) has edits that
  // are not on disk: modified, save failed, or a pending encoding change.
  bool appShouldTerminate() const;

  // --- panes ---
  // Registers an editor pane: its tab in the slot's place, this window as its host, the
  // shown file. One call per pane.
  void addEditorPane(VXEditingTabs::Slot slot, VXBaseTabItemViewCtl *pane, const QString &title);
  // Every pane's values into its file.
  void serializeEditPanelToItem();
  void flushEditPanelWithItem(const QMKAudioFilePtr &file);
  void flushEditPanelWithEncodeChange();
  void flushMainButtonState(const QMKAudioFilePtr &file);
  // Queues the batch report and refreshes the panes; nothing when either count is 0.
  void postNotification(long files, long tags);

  int selectedTabItemIndex() const;
  // Negative indexes are ignored.
  void setSelectedTabItemIndex(int index);

  // The file-information window: made on first use by this factory (null: no such
  // window). The pane it returns is shown as a window of its own and is given the
  // selection whenever it is visible.
  std::function<VXBaseTabItemViewCtl *(QWidget *parent)> summaryWndFactory;
  VXBaseTabItemViewCtl *summaryViewCtl() const { return summaryViewCtl_; }
  MyTableView *getLibraryTableView() const;

  // --- legacy encoding ---
  // Display name -> encoding name of every encoding offered.
  static const QMap<QString, QString> &encodingTable();
  static QString defaultEncodingName();
  void prepareEncodingMenu();
  void confirmEncoding();
  QToolButton *btnEncoding() const { return btnEncoding_; }
  QMenu *encodingMenu() const { return encodingMenu_; }

  // --- actions, for the toolbar, the menus and tests ---
  QAction *saveCurrentAction() const { return actSaveCurrent_; }
  QAction *saveAllAction() const { return actSaveAll_; }
  QAction *saveAsAction() const { return actSaveAs_; }
  QAction *restoreCurrentAction() const { return actRestoreCurrent_; }
  QAction *restoreAllAction() const { return actRestoreAll_; }
  QAction *clearTagsAction() const { return actClearTags_; }
  QAction *clearAllTagsAction() const { return actClearAllTags_; }
  QAction *prevFileAction() const { return actPrevFile_; }
  QAction *nextFileAction() const { return actNextFile_; }
  QAction *fileInfoAction() const { return actFileInfo_; }
  QAction *customTagsAction() const { return actCustomTags_; }
  QToolButton *actionsButton() const { return pBtnActions_; }
  QMenu *fileMenu() const { return fileMenu_; }
  QMenu *helpMenu() const { return helpMenu_; }
  QAction *quitAction() const { return actQuit_; }

  // Ends the process when the user chose Exit with unsaved changes; tests replace it.
  std::function<void(int code)> terminateProcess;

  // VXEditorHost and VXSaveEngineHost
  QMKAudioFilePtr selectedItem() const override;
  QList<QMKAudioFilePtr> filteredItems() const override;
  void reloadLibraryData() override;
  bool isAnyApplyallSelected() override;
  void flushApplyAllAttrib() override;
  void doSomethingAfterSave(bool clearLibrary) override;
  void refreshSummaryIfShowing(const QMKAudioFilePtr &file) override;

  // VXLibraryViewControllerDelegate
  void library(VXLibraryViewController *library, const QMKAudioFilePtr &file) override;
  void libraryContentDidChanged(VXLibraryViewController *library) override;
  void postBottomNotification(const QString &text) override;
  void showFileInfo() override;
  void playCurrentFile() override;
  void getHelpDown() override;
  void searchFromMusicBrainz() override;
  MainWndMusicBrainz *musicBrainz() const { return musicBrainz_; }
  void downloadLyricForCurrent() override;
  void downloadLyricsForAll() override;

 public slots:
  void downloadArtworkForCurrent();
  void downloadArtworksForAll();
  void importFilesDown();
  void clearLibraryDown();
  void previousDown();
  void nextDown();
  void loadingPrgCanceled();
  void saveCurrentFile();
  // Save all in place.
  void saveToFileDown();
  // Save all through the sheet, where another folder can be chosen.
  void saveAsClicked();
  void restoreDown();
  void restoreAllDown();
  void clearTagsDown();
  void clearAllTagsClicked();
  void removeExtraSpaces();
  void capitalizeEveryWords();
  void sentenceCase();
  void lowercaseClicked();
  void uppercaseClicked();
  void selectEncodingDown();
  void ecodingMenuItemDown(QAction *item);
  void ResetEncodingDown();
  void selectPreviousTab();
  void selectNextTab();
  void customTagsClicked();
  // A pane's text edit: the selection now differs from its file.
  void textDidChange();

  // --- batch tools (MainWndBatchTools.cpp) ---
  void renameDown();
  void filenameToTagDown();
  void findAndReplaceClicked();
  // CSV of every file of the library, whatever the search.
  void exportCSV();

 public:
  VXRenameWndCtl *renameWndCtl() const { return renameWndCtl_; }
  VXFileNameToTagWndCtlV1 *filenameToTagWndCtl() const { return filenameToTagWndCtl_; }
  VXFindAndReplaceWndCtl *frWndCtl() const { return frWndCtl_; }
  // Rename, file name to tags, find and replace, CSV export.
  QList<QAction *> batchToolActions() const { return batchToolActions_; }
  void startProgress(const QString &title) override;
  void updateProgress(const QString &line, double fraction) override;
  void endProgress() override;

 signals:
  // The window closes for good and the process ends next (also when Exit discards edits).
  void aboutToTerminate();

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void buildBatchToolMenu(QMenu *menu);
  VXRenameWndCtl *renameWndCtl_ = nullptr;
  VXFileNameToTagWndCtlV1 *filenameToTagWndCtl_ = nullptr;
  VXFindAndReplaceWndCtl *frWndCtl_ = nullptr;
  QList<QAction *> batchToolActions_;
  void buildMenus();
  void buildToolbar();
  void startSave(bool saveAs);
  void transformAll(bool (QMKAudioFile::*op)(long *));
  QList<VXBaseTabItemViewCtl *> panes() const;
  void updateListActions();
  // The status line's resting text: the list's file count and time, and the selection's
  // size when several files are selected.
  void refreshRestingStatus();

  VXDownloadController *downloadCtl_ = nullptr;
  VXLibraryViewController *libViewCtl_ = nullptr;
  VXLoadingWndCtl *loadWndCtl_ = nullptr;
  VXStatusTipsLabel *bottomTipsLbl_ = nullptr;
  VXSegmentedControl *segLibrary_ = nullptr;
  QSplitter *splitter_ = nullptr;
  VXEditingTabs *tabView_ = nullptr;
  VXEditorViewController *editViewCtl_ = nullptr;
  VXConfirmExportWndCtl *confirmWndCtl_ = nullptr;
  VXMiniPlayerViewController *miniPlayer_ = nullptr;
  QMKAudioFilePtr shownFile_;
  QString listStatusText_;
  VXBaseTabItemViewCtl *summaryViewCtl_ = nullptr;

  QToolBar *toolbar_ = nullptr;
  QAction *actSaveCurrent_ = nullptr;
  QAction *actSaveAll_ = nullptr;
  QAction *actSaveAs_ = nullptr;
  QAction *actRestoreCurrent_ = nullptr;
  QAction *actRestoreAll_ = nullptr;
  QAction *actClearTags_ = nullptr;
  QAction *actClearAllTags_ = nullptr;
  QAction *actPrevFile_ = nullptr;
  QAction *actNextFile_ = nullptr;
  QAction *actFileInfo_ = nullptr;
  QAction *actCustomTags_ = nullptr;
  QList<QAction *> transformActions_;
  // Library menu items that need at least one file.
  QList<QAction *> libMenuActions_;
  QToolButton *pBtnActions_ = nullptr;
  QToolButton *btnEncoding_ = nullptr;
  QMenu *encodingMenu_ = nullptr;
  MainWndMusicBrainz *musicBrainz_ = nullptr;  // on first use
  QMenu *fileMenu_ = nullptr;
  QMenu *helpMenu_ = nullptr;
  QAction *actQuit_ = nullptr;
  // A close came while a save was writing; the window closes when the save has ended.
  bool closeAfterSave_ = false;
};
