/*
 * Builds and runs the main window: the library pane, the tabbed editor panes, the mini player, the
 * toolbar and the menus. It routes commands to the library view controller, the download
 * controller, the confirm and export window, and the file objects. Pane edits reach the shown file
 * through serializeEditPanelToItem before anything reads file values, such as switching files,
 * saving, text transforms or an encoding change. flushEditPanelWithItem pushes a file back into
 * every pane and refreshes the buttons. Closing waits for a running save, and Exit with unsaved
 * work ends the process without normal teardown.
 */
#include "library/MainWndController.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "compnents/Shared/DefaultSettings.h"
#include "compnents/Shared/GlobalFun.h"
#include "editing/VXAdditinalTagsViewCtl.h"
#include "editing/VXAdvancedTagsViewCtl.h"
#include "editing/VXApplyAllHelper.h"
#include "editing/VXArtworkViewController.h"
#include "editing/VXBaseTabItemViewCtl.h"
#include "editing/VXCustomTagsViewCtl.h"
#include "editing/VXEditorViewController.h"
#include "editing/VXLyricsViewController.h"
#include "library/MyTableView.h"
#include "library/VXConfirmExportWndCtl.h"
#include "library/VXDownloadController.h"
#include "library/VXEditingTabs.h"
#include "library/VXLibraryLog.h"
#include "library/VXLibraryViewController.h"
#include "library/VXLoadingWndCtl.h"
#include "library/VXSegmentedControl.h"
#include "library/VXStatusTipsLabel.h"
#include "library/VXSummaryViewController.h"
#include "library/VXSummaryWndCtl.h"
#include "platform/Desktop.h"
#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "platform/Prompter.h"
#include "platform/TextEncodings.h"
#include "platform/UserDefaults.h"
#include "playback/MCAudioPlayer.h"
#include "playback/VXMiniPlayerViewController.h"
#include "tagmodel/QMKLegacyEncoding.h"

namespace {

// Set by the constructor and cleared by the destructor only if it still points at that window.
MainWndController *gShared = nullptr;
QUrl gHelpURL;

// Files whose values differ from the disk: edited ones, and those whose save failed (their
// edits are still in memory, the file on disk as it was).
bool isRestorable(const QMKAudioFilePtr &file) {
  // A null file counts as not restorable, so Restore stays disabled when nothing is selected.
  return file &&
         (file->status() == QMKAudioFile::Modified || file->status() == QMKAudioFile::SaveFailed);
}

}  // namespace

MainWndController *MainWndController::sharedMainWndController() {
  return gShared;
}

QUrl MainWndController::helpURL() {
  return gHelpURL;
}

void MainWndController::setHelpURL(const QUrl &url) {
  gHelpURL = url;
}

void MainWndController::registerUserDefaults() {
  DefaultSettings::registerUserDefaults();
}

MainWndController::MainWndController(QWidget *parent) : QMainWindow(parent) {
  // The most recently constructed window is the one sharedMainWndController returns.
  gShared = this;
  setWindowTitle(GlobalFun::getProductName());
  NotificationCenter::defaultCenter().addObserver(
      this, VXLoadingPrgWndCanceledNotification,
      [this](const QString &, void *, const QVariantMap &) { loadingPrgCanceled(); });
  // Any file's status change refreshes the buttons for the selected file, not for the file that
  // changed.
  NotificationCenter::defaultCenter().addObserver(
      this, VXAudioItemStatusChangeNotification,
      [this](const QString &, void *, const QVariantMap &) {
        // The buttons follow the selection, whichever file announced the change.
        flushMainButtonState(selectedItem());
      });
  registerUserDefaults();

  // Library on the left with its bottom control.
  auto *libraryPane = new QWidget(this);
  libViewCtl_ = new VXLibraryViewController(libraryPane);
  libViewCtl_->setDelegate(this);
  segLibrary_ = new VXSegmentedControl(libraryPane);
  struct Segment {
    const char *icon;
    const char *text;
    const char *tip;
  };
  // Each entry holds the theme icon name, the segment text and the tooltip; only the tooltip goes
  // through Localizer.
  const Segment segments[] = {
      {"list-add", "+", "Import Files"},
      {"list-remove", "-", "Remove"},
      {"edit-clear-all", "Clear", "Clear Library"},
      {"folder-open", "Show", "Show in File Manager"},
      {"document-preview", "Preview", "Preview"},
      {"dialog-information", "Info", "File Information"},
      {"go-down", "Down", "Move Down"},
  };
  for (const auto &s : segments)
    segLibrary_->addSegment(QIcon::fromTheme(QLatin1String(s.icon)),
                            Localizer::tr(QLatin1String(s.tip)), QLatin1String(s.text));
  connect(segLibrary_, &VXSegmentedControl::segmentClicked, libViewCtl_,
          &VXLibraryViewController::bottomSegmentDown);
  libViewCtl_->setSegmentCtl(segLibrary_);
  auto *libraryLayout = new QVBoxLayout(libraryPane);
  libraryLayout->setContentsMargins(0, 0, 0, 0);
  libraryLayout->setSpacing(2);
  libraryLayout->addWidget(libViewCtl_, 1);
  libraryLayout->addWidget(segLibrary_);

  // The editor panes, in tabs.
  tabView_ = new VXEditingTabs(this);
  tabView_->setMinimumWidth(320);
  // editViewCtl_ is assigned before any pane is added, so addEditorPane can tell the General pane
  // apart from the panes that it flushes itself.
  editViewCtl_ = new VXEditorViewController(tabView_);
  addEditorPane(VXEditingTabs::Slot::General, editViewCtl_,
                Localizer::tr(QStringLiteral("General")));
  addEditorPane(VXEditingTabs::Slot::Additional, new VXAdditinalTagsViewCtl(tabView_),
                Localizer::tr(QStringLiteral("Additional")));
  addEditorPane(VXEditingTabs::Slot::Advanced, new VXAdvancedTagsViewCtl(tabView_),
                Localizer::tr(QStringLiteral("Advanced")));
  addEditorPane(VXEditingTabs::Slot::CustomTags, new VXCustomTagsViewCtl(tabView_),
                Localizer::tr(QStringLiteral("Custom Tags")));
  connect(tabView_, &QTabWidget::currentChanged, this,
          [this] { flushMainButtonState(selectedItem()); });
  addEditorPane(VXEditingTabs::Slot::Artwork, new VXArtworkViewController(tabView_),
                Localizer::tr(QStringLiteral("Artwork")));
  auto *lyricViewCtl = new VXLyricsViewController(tabView_);
  addEditorPane(VXEditingTabs::Slot::Lyrics, lyricViewCtl, Localizer::tr(QStringLiteral("Lyrics")));
  connect(lyricViewCtl, &VXLyricsViewController::downloadLyricsRequested, this,
          [this] { downloadLyricForCurrent(); });
  // The summary window is built lazily by showFileInfo, and the factory returns the view
  // controller inside a new summary window.
  summaryWndFactory = [](QWidget *parent) -> VXBaseTabItemViewCtl * {
    return (new VXSummaryWndCtl(parent))->summaryViewCtl();
  };

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->addWidget(libraryPane);
  // The player sits under the editing area.
  auto *editingPane = new QWidget(this);
  miniPlayer_ = new VXMiniPlayerViewController(editingPane);
  // The player asks the library which file follows the given one.
  miniPlayer_->nextItem = [this](const QMKAudioFilePtr &file) {
    return libViewCtl_->nextItem(file);
  };
  miniPlayer_->playCurrentFile = [this] { playCurrentFile(); };
  auto *editingLayout = new QVBoxLayout(editingPane);
  editingLayout->setContentsMargins(0, 0, 0, 0);
  editingLayout->setSpacing(2);
  editingLayout->addWidget(tabView_, 1);
  editingLayout->addWidget(miniPlayer_);
  // On play start, end or error, the library marks whichever file the player holds at that moment.
  for (const QString &name :
       {MCAudioPlayerPlayStartNotify, MCAudioPlayerPlayEndNotify, MCAudioPlayerPlayErrorNotify})
    NotificationCenter::defaultCenter().addObserver(
        this, name, [this](const QString &, void *, const QVariantMap &) {
          libViewCtl_->setPlayingFile(MCAudioPlayer::shareAudioPlayer().playingMusic());
        });
  splitter_->addWidget(editingPane);
  // Library and editing areas share extra width in a 3:2 ratio.
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 2);
  setCentralWidget(splitter_);

  loadWndCtl_ = new VXLoadingWndCtl(this);
  confirmWndCtl_ = new VXConfirmExportWndCtl(this, this);
  downloadCtl_ = new VXDownloadController(this);
  bottomTipsLbl_ = new VXStatusTipsLabel(this);
  statusBar()->addWidget(bottomTipsLbl_, 1);
  statusBar()->setSizeGripEnabled(true);

  buildToolbar();
  buildMenus();
  prepareEncodingMenu();
  resize(1100, 700);
  // Tab leaves the list for the editor instead of walking the table's cells.
  getLibraryTableView()->setTabKeyNavigation(false);
  // The first child of the General editor that accepts Tab focus is placed right after the table;
  // when there is none, the focus order stays as it was.
  for (QWidget *w : editViewCtl_->findChildren<QWidget *>()) {
    if (!(w->focusPolicy() & Qt::TabFocus)) continue;
    QWidget::setTabOrder(getLibraryTableView(), w);
    break;
  }
  // Starts with no file shown; libraryContentDidChanged then sets the list actions and the status
  // text for the empty library.
  flushEditPanelWithItem(nullptr);
  libraryContentDidChanged(libViewCtl_);
}

MainWndController::~MainWndController() {
  // Removed first, so no notification reaches a window being torn down.
  NotificationCenter::defaultCenter().removeObserver(this);
  if (gShared == this) gShared = nullptr;
  // The save engine may still call back while it winds down; it goes before the panes.
  delete confirmWndCtl_;
  confirmWndCtl_ = nullptr;
}

void MainWndController::buildToolbar() {
  toolbar_ = addToolBar(Localizer::tr(QStringLiteral("Toolbar")));
  toolbar_->setObjectName(QStringLiteral("mainToolbar"));
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  // Builds a themed action owned by the window and connected to the slot; where it appears is
  // decided below.
  auto make = [this](const char *icon, const char *text, auto slot) {
    QAction *a = new QAction(QIcon::fromTheme(QLatin1String(icon)),
                             Localizer::tr(QLatin1String(text)), this);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  actSaveCurrent_ = make("document-save", "Save", &MainWndController::saveCurrentFile);
  actSaveCurrent_->setShortcut(QKeySequence::Save);
  actSaveAll_ = make("document-save-all", "Save All", &MainWndController::saveToFileDown);
  actSaveAs_ = make("document-save-as", "Save As...", &MainWndController::saveAsClicked);
  actSaveAs_->setShortcut(QKeySequence::SaveAs);
  actRestoreCurrent_ = make("document-revert", "Restore", &MainWndController::restoreDown);
  actRestoreAll_ = make("document-revert", "Restore All", &MainWndController::restoreAllDown);
  actClearTags_ = make("edit-clear", "Clear Tags", &MainWndController::clearTagsDown);
  actClearTags_->setToolTip(Localizer::tr(QStringLiteral("Clear Tags for current editing file")));
  actClearAllTags_ =
      make("edit-clear-all", "Clear All Tags...", &MainWndController::clearAllTagsClicked);
  actPrevFile_ = make("go-up", "Previous File", &MainWndController::previousDown);
  actPrevFile_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  actNextFile_ = make("go-down", "Next File", &MainWndController::nextDown);
  actNextFile_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  // All five transforms share one icon and appear in both the Actions menu and the Tags menu.
  transformActions_ = {
      make("format-text-direction-ltr", "Remove Extra Spaces",
           &MainWndController::removeExtraSpaces),
      make("format-text-direction-ltr", "Capitalize Every Word",
           &MainWndController::capitalizeEveryWords),
      make("format-text-direction-ltr", "Sentence case", &MainWndController::sentenceCase),
      make("format-text-direction-ltr", "lowercase", &MainWndController::lowercaseClicked),
      make("format-text-direction-ltr", "UPPERCASE", &MainWndController::uppercaseClicked),
  };

  toolbar_->addAction(actSaveCurrent_);
  toolbar_->addAction(actSaveAll_);
  toolbar_->addAction(actRestoreCurrent_);
  toolbar_->addAction(actRestoreAll_);
  toolbar_->addAction(actClearTags_);
  toolbar_->addSeparator();

  pBtnActions_ = new QToolButton(this);
  pBtnActions_->setText(Localizer::tr(QStringLiteral("Actions")));
  pBtnActions_->setIcon(QIcon::fromTheme(QStringLiteral("system-run")));
  pBtnActions_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  pBtnActions_->setPopupMode(QToolButton::InstantPopup);
  auto *actionsMenu = new QMenu(pBtnActions_);
  actionsMenu->addActions(transformActions_);
  actionsMenu->addSeparator();
  actionsMenu->addAction(actClearAllTags_);
  pBtnActions_->setMenu(actionsMenu);
  toolbar_->addWidget(pBtnActions_);

  btnEncoding_ = new QToolButton(this);
  btnEncoding_->setObjectName(QStringLiteral("btnEncoding"));
  // The button text is the display name of the current encoding, and confirmEncoding looks it up
  // as a key of encodingTable.
  btnEncoding_->setText(defaultEncodingName());
  btnEncoding_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(btnEncoding_, &QToolButton::clicked, this, &MainWndController::selectEncodingDown);
  toolbar_->addWidget(btnEncoding_);
  toolbar_->addSeparator();
  toolbar_->addAction(actPrevFile_);
  toolbar_->addAction(actNextFile_);
}

void MainWndController::buildMenus() {
  QMenu *file = fileMenu_ = menuBar()->addMenu(Localizer::tr(QStringLiteral("&File")));
  QAction *import = file->addAction(Localizer::tr(QStringLiteral("Import Files...")), this,
                                    &MainWndController::importFilesDown);
  import->setShortcut(QKeySequence::Open);
  file->addSeparator();
  file->addAction(actSaveCurrent_);
  file->addAction(actSaveAll_);
  file->addAction(actSaveAs_);
  file->addSeparator();
  // Quit goes through close, so closeEvent's save and unsaved-changes checks apply to it.
  actQuit_ = file->addAction(Localizer::tr(QStringLiteral("Quit")), this, &QWidget::close);
  actQuit_->setShortcut(QKeySequence::Quit);

  QMenu *tags = menuBar()->addMenu(Localizer::tr(QStringLiteral("&Tags")));
  tags->addAction(actRestoreCurrent_);
  tags->addAction(actRestoreAll_);
  tags->addSeparator();
  tags->addAction(actClearTags_);
  tags->addAction(actClearAllTags_);
  tags->addSeparator();
  tags->addActions(transformActions_);
  buildBatchToolMenu(tags);
  tags->addSeparator();
  // The four download actions join libMenuActions_, so they are disabled while the library is
  // empty.
  libMenuActions_
      << tags->addAction(Localizer::tr(QStringLiteral("Download Artwork for Current File")), this,
                         &MainWndController::downloadArtworkForCurrent)
      << tags->addAction(Localizer::tr(QStringLiteral("Download Artwork for All Files")), this,
                         &MainWndController::downloadArtworksForAll)
      << tags->addAction(Localizer::tr(QStringLiteral("Download Lyrics for Current File")), this,
                         &MainWndController::downloadLyricForCurrent)
      << tags->addAction(Localizer::tr(QStringLiteral("Download Lyrics for All Files")), this,
                         &MainWndController::downloadLyricsForAll);

  QMenu *view = menuBar()->addMenu(Localizer::tr(QStringLiteral("&View")));
  tabView_->fillNavigationMenu(view);
  view->addSeparator();
  actCustomTags_ = view->addAction(Localizer::tr(QStringLiteral("Custom Tags")), this,
                                   &MainWndController::customTagsClicked);
  actFileInfo_ = view->addAction(Localizer::tr(QStringLiteral("File Information")), this,
                                 &MainWndController::showFileInfo);
  actFileInfo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  libMenuActions_ << actFileInfo_;

  QMenu *lib = menuBar()->addMenu(Localizer::tr(QStringLiteral("&Library")));
  lib->addAction(actPrevFile_);
  lib->addAction(actNextFile_);
  lib->addSeparator();
  libMenuActions_ << lib->addAction(Localizer::tr(QStringLiteral("Show in File Manager")),
                                    libViewCtl_, &VXLibraryViewController::revealFinderDown);
  libMenuActions_ << lib->addAction(Localizer::tr(QStringLiteral("Preview")), libViewCtl_,
                                    &VXLibraryViewController::quicklookDown);
  lib->addSeparator();
  QAction *remove = lib->addAction(Localizer::tr(QStringLiteral("Remove")), libViewCtl_,
                                   &VXLibraryViewController::removeDown);
  // The table takes Delete itself, so the key never leaves a text field being edited; the
  // menu only shows it.
  remove->setShortcut(QKeySequence::Delete);
  remove->setShortcutContext(Qt::WidgetShortcut);
  libMenuActions_ << remove;
  libMenuActions_ << lib->addAction(Localizer::tr(QStringLiteral("Clear Library")), this,
                                    &MainWndController::clearLibraryDown);
  // Focuses the search field and selects its text, so typing replaces the previous search.
  QAction *find = lib->addAction(Localizer::tr(QStringLiteral("Search")), this, [this] {
    libViewCtl_->searchField()->setFocus();
    libViewCtl_->searchField()->selectAll();
  });
  libMenuActions_ << find;
  find->setShortcut(QKeySequence::Find);
  lib->addSeparator();
  libMenuActions_ << lib->addAction(Localizer::tr(QStringLiteral("Search MusicBrainz")), this,
                                    &MainWndController::searchFromMusicBrainz);

  QMenu *help = helpMenu_ = menuBar()->addMenu(Localizer::tr(QStringLiteral("&Help")));
  QAction *helpItem = help->addAction(Localizer::tr(QStringLiteral("Quill Mark Help")), this,
                                      &MainWndController::getHelpDown);
  helpItem->setShortcut(QKeySequence::HelpContents);
}

void MainWndController::loadMediasWithPaths(const QStringList &paths, int index) {
  libViewCtl_->loadMediasWithPaths(paths, index);
}

// Returns false at the first library file with unsaved edits, a failed save, or a changed
// encoding; an empty library returns true.
bool MainWndController::appShouldTerminate() const {
  // Files a search hides are lost just the same.
  for (const auto &file : libViewCtl_->aryItems())
    if (isRestorable(file) || file->encodingChanged()) return false;
  return true;
}

// Called by the library when its selected file changes. Serializing must come before the flush, or
// the edits in the panes would be overwritten by the new file's values.
void MainWndController::library(VXLibraryViewController *, const QMKAudioFilePtr &file) {
  // Edits go into the file shown so far before the new one takes the panes.
  serializeEditPanelToItem();
  flushEditPanelWithItem(file);
  refreshRestingStatus();
  miniPlayer_->flushPanelWithItem(file);
  libViewCtl_->setPlayingFile(MCAudioPlayer::shareAudioPlayer().playingMusic());
}

// The status text is the number of shown files and their total duration; an empty list clears it.
void MainWndController::libraryContentDidChanged(VXLibraryViewController *library) {
  updateListActions();
  const auto &list = library->filteredItems();
  if (list.isEmpty()) {
    listStatusText_.clear();
  } else {
    double seconds = 0;
    for (const auto &file : list) seconds += file->duration();
    listStatusText_ = Localizer::trFormat(QStringLiteral("StatusBarInfo"), qlonglong(list.size()),
                                          GlobalFun::getTimeStringBySecond(seconds));
  }
  refreshRestingStatus();
}

// Appends the selected count after an em dash only when more than one row is selected and there is
// list text to extend.
void MainWndController::refreshRestingStatus() {
  // With several files selected the line also says how many.
  const qsizetype selected = libViewCtl_->selectedRows().size();
  QString text = listStatusText_;
  if (selected > 1 && !text.isEmpty())
    text += QStringLiteral("  \u2014  ") +
            Localizer::trFormat(QStringLiteral("StatusBarSelectedInfo"), qlonglong(selected));
  bottomTipsLbl_->setStringValue(text);
}

void MainWndController::postBottomNotification(const QString &text) {
  bottomTipsLbl_->pushNotification(text);
}

void MainWndController::showFileInfo() {
  // Created on the first request; without a factory, or if the factory returns null, nothing is
  // shown.
  if (!summaryViewCtl_ && summaryWndFactory) {
    summaryViewCtl_ = summaryWndFactory(this);
    if (summaryViewCtl_) summaryViewCtl_->setMainCtl(this);
  }
  const QMKAudioFilePtr sel = selectedItem();
  if (!summaryViewCtl_ || !sel) return;
  summaryViewCtl_->flushWithAudioItem(sel);
  // Shows and raises the window that holds the summary view, which is not necessarily the view
  // itself.
  QWidget *w = summaryViewCtl_->window();
  w->show();
  w->raise();
  w->activateWindow();
}

void MainWndController::playCurrentFile() {
  if (const QMKAudioFilePtr file = selectedItem()) miniPlayer_->playFile(file);
}

void MainWndController::getHelpDown() {
  Desktop::shared().openURL(helpURL());
}

void MainWndController::importFilesDown() {
  libViewCtl_->importDown();
}

void MainWndController::clearLibraryDown() {
  libViewCtl_->clearLibraryDown();
}

void MainWndController::previousDown() {
  libViewCtl_->selectPrevFile();
}

void MainWndController::nextDown() {
  libViewCtl_->selectNextFile();
}

void MainWndController::downloadArtworkForCurrent() {
  downloadCtl_->downloadArtworkForCurrent();
}

void MainWndController::downloadArtworksForAll() {
  downloadCtl_->downloadArtworksForAll();
}

void MainWndController::downloadLyricForCurrent() {
  downloadCtl_->downloadLyricForCurrent();
}

void MainWndController::downloadLyricsForAll() {
  downloadCtl_->downloadLyricsForAll();
}

void MainWndController::loadingPrgCanceled() {
  // Only sets the library's cancel flag; the loading code decides when to stop.
  libViewCtl_->bLoadCanceled() = true;
}

// --- panes ---

void MainWndController::addEditorPane(VXEditingTabs::Slot slot, VXBaseTabItemViewCtl *pane,
                                      const QString &title) {
  // A null pane is ignored.
  if (!pane) return;
  pane->setMainCtl(this);
  tabView_->addPane(slot, pane, title);
  // Panes added after the General pane are filled right away with the file shown so far; the
  // General pane itself is filled by flushEditPanelWithItem.
  if (editViewCtl_ && pane != editViewCtl_) pane->flushWithAudioItem(shownFile_);
}

QList<VXBaseTabItemViewCtl *> MainWndController::panes() const {
  // Before the tab view exists the list is empty, so serializing does nothing.
  return tabView_ ? tabView_->panesInSerializeOrder() : QList<VXBaseTabItemViewCtl *>();
}

void MainWndController::serializeEditPanelToItem() {
  VXBaseTabItemViewCtl::serializeEditPanelToItem(panes());
}

void MainWndController::flushEditPanelWithItem(const QMKAudioFilePtr &file) {
  // Recorded even before the panes exist, so addEditorPane can fill later panes with it.
  shownFile_ = file;
  if (!editViewCtl_) return;  // the library announces itself before the panes exist
  editViewCtl_->flushWithAudioItem(file);
  // The summary is refreshed only while its window is visible.
  if (summaryViewCtl_ && summaryViewCtl_->window()->isVisible())
    summaryViewCtl_->flushWithAudioItem(file);
  for (VXBaseTabItemViewCtl *pane : panes())
    if (pane != editViewCtl_) pane->flushWithAudioItem(file);
  flushMainButtonState(file);
}

void MainWndController::flushEditPanelWithEncodeChange() {
  // Only the General, Additional and Advanced panes and a visible summary are re-filled, each with
  // the file it already shows; the other panes keep their contents.
  editViewCtl_->flushWithAudioItem(editViewCtl_->audioFile());
  for (auto slot : {VXEditingTabs::Slot::Additional, VXEditingTabs::Slot::Advanced})
    if (VXBaseTabItemViewCtl *pane = tabView_->pane(slot))
      pane->flushWithAudioItem(pane->audioFile());
  if (summaryViewCtl_ && summaryViewCtl_->window()->isVisible())
    summaryViewCtl_->flushWithAudioItem(summaryViewCtl_->audioFile());
}

void MainWndController::flushMainButtonState(const QMKAudioFilePtr &file) {
  // Once actSaveCurrent_ exists, the other toolbar actions and pBtnActions_ exist as well, since
  // buildToolbar creates them together.
  if (!actSaveCurrent_) return;  // status news may come before the toolbar exists
  const bool hasFile = file != nullptr;
  actSaveCurrent_->setEnabled(hasFile);
  actClearTags_->setEnabled(hasFile);
  // Clearing every file starts from a selected one, as the question assumes.
  actClearAllTags_->setEnabled(hasFile);
  pBtnActions_->setEnabled(hasFile);
  // Enabled only for a file that is Modified or SaveFailed.
  actRestoreCurrent_->setEnabled(isRestorable(file));
  updateListActions();
}

void MainWndController::updateListActions() {
  if (!actSaveAll_) return;
  // Counts every library file, including the ones a search hides. Saving and the library actions
  // need at least one file, and previous and next need two.
  const qsizetype all = libViewCtl_->aryItems().size();
  for (QAction *a : {actSaveAll_, actSaveAs_, actRestoreAll_}) a->setEnabled(all > 0);
  for (QAction *a : transformActions_ + libMenuActions_) a->setEnabled(all > 0);
  actPrevFile_->setEnabled(all > 1);
  actNextFile_->setEnabled(all > 1);
}

void MainWndController::postNotification(long files, long tags) {
  // No message and no refresh unless at least one file and at least one tag changed.
  if (files <= 0 || tags <= 0) return;
  postBottomNotification(
      Localizer::trFormat(QStringLiteral("%ld file(s) modified, %ld Tags changed"), files, tags));
  NotificationCenter::defaultCenter().post(VXTagsEditorViewCtlRefreshViewNotification, nullptr);
}

int MainWndController::selectedTabItemIndex() const {
  return tabView_->currentIndex();
}

void MainWndController::setSelectedTabItemIndex(int index) {
  // A negative index is ignored.
  if (index < 0) return;
  tabView_->setCurrentIndex(index);
}

void MainWndController::selectPreviousTab() {
  tabView_->selectPreviousTab();
}

void MainWndController::selectNextTab() {
  tabView_->selectNextTab();
}

void MainWndController::customTagsClicked() {
  tabView_->selectSlot(VXEditingTabs::Slot::CustomTags);
}

MyTableView *MainWndController::getLibraryTableView() const {
  return libViewCtl_->tableView();
}

void MainWndController::textDidChange() {
  if (const QMKAudioFilePtr sel = selectedItem()) sel->setStatus(QMKAudioFile::Modified);
}

// --- hosts ---

QMKAudioFilePtr MainWndController::selectedItem() const {
  return libViewCtl_->selectedItem();
}

QList<QMKAudioFilePtr> MainWndController::filteredItems() const {
  return libViewCtl_->filteredItems();
}

void MainWndController::reloadLibraryData() {
  libViewCtl_->reloadData();
}

// The Custom Tags pane is asked as well as the panes listed by applyAllPanes.
bool MainWndController::isAnyApplyallSelected() {
  QList<VXBaseTabItemViewCtl *> asked = tabView_->applyAllPanes();
  asked << tabView_->pane(VXEditingTabs::Slot::CustomTags);
  return VXApplyAllHelper::isAnyApplyallSelected(asked);
}

void MainWndController::flushApplyAllAttrib() {
  // Spreads the values marked apply-all to every shown file.
  VXApplyAllHelper::flushApplyAllAttrib(
      tabView_->applyAllPanes(), tabView_->pane(VXEditingTabs::Slot::CustomTags), filteredItems());
}

void MainWndController::refreshSummaryIfShowing(const QMKAudioFilePtr &file) {
  if (file && summaryViewCtl_ && summaryViewCtl_->window()->isVisible() &&
      summaryViewCtl_->audioFile() == file)
    summaryViewCtl_->flushWithAudioItem(file);
}

// After a save: optionally empties the library, lets each pane reset, clears each shown file's
// rename token string, then reloads the table.
void MainWndController::doSomethingAfterSave(bool clearLibrary) {
  if (clearLibrary) libViewCtl_->clearLibraryDown();
  for (VXBaseTabItemViewCtl *pane : panes()) pane->somethingAfterSave();
  for (const auto &file : filteredItems()) file->setRenameTokenStr(QString());
  reloadLibraryData();
}

// --- saving ---

void MainWndController::saveCurrentFile() {
  const QMKAudioFilePtr sel = selectedItem();
  if (!sel) return;
  serializeEditPanelToItem();
  // Saves only the selected file, with both flags false, whereas startSave passes true and saveAs.
  confirmWndCtl_->startWithItems({sel}, false, false);
}

void MainWndController::startSave(bool saveAs) {
  // Only shown files are saved, and an empty list returns before the panes are serialized.
  const QList<QMKAudioFilePtr> list = filteredItems();
  if (list.isEmpty()) return;
  serializeEditPanelToItem();
  confirmWndCtl_->startWithItems(list, true, saveAs);
}

void MainWndController::saveToFileDown() {
  startSave(false);
}

void MainWndController::saveAsClicked() {
  startSave(true);
}

// --- restore and clear ---

void MainWndController::restoreDown() {
  const QMKAudioFilePtr sel = selectedItem();
  if (!sel) return;
  long restored = 0;
  // Restore does not serialize first, so the flush below replaces unsaved pane edits with the
  // file's values even when the file itself is not restorable.
  if (isRestorable(sel)) {
    sel->restoreFromLocal();
    restored = 1;
  }
  flushEditPanelWithItem(sel);
  reloadLibraryData();
  if (restored)
    postBottomNotification(Localizer::trFormat(
        QStringLiteral("%ld file(s) has been restored from local file"), restored));
}

void MainWndController::restoreAllDown() {
  const QList<QMKAudioFilePtr> list = filteredItems();
  long modified = 0;
  // Counted first, so the question can give the number; only shown files are restored.
  for (const auto &file : list)
    if (isRestorable(file)) ++modified;
  if (modified == 0) return;
  const int answer = Prompter::shared().ask(
      Localizer::trFormat(QStringLiteral("RestoreAllTip"), modified), QString(),
      {Localizer::tr(QStringLiteral("Confirm")), Localizer::tr(QStringLiteral("Cancel"))},
      Prompter::Alert::Style::Warning, this);
  // Button 0 is Confirm.
  if (answer != 0) return;
  long restored = 0;
  for (const auto &file : list) {
    if (!isRestorable(file)) continue;
    file->restoreFromLocal();
    ++restored;
  }
  flushEditPanelWithItem(selectedItem());
  reloadLibraryData();
  if (restored)
    postBottomNotification(Localizer::trFormat(
        QStringLiteral("%ld file(s) has been restored from local file"), restored));
}

void MainWndController::clearTagsDown() {
  const QMKAudioFilePtr sel = selectedItem();
  if (!sel) return;
  sel->clearAllTags();
  // The panes and the table are re-filled from the file so they show the cleared values.
  flushEditPanelWithItem(sel);
  reloadLibraryData();
}

void MainWndController::clearAllTagsClicked() {
  // Needs a selection even though it acts on every shown file.
  if (!selectedItem()) return;
  Prompter::Alert alert;
  alert.title = Localizer::tr(QStringLiteral("Warnning!"));
  alert.messageText = Localizer::tr(QStringLiteral("ClearAllTagsTip"));
  alert.buttons = {Localizer::tr(QStringLiteral("Confirm")),
                   Localizer::tr(QStringLiteral("Cancel"))};
  alert.parent = this;
  if (Prompter::shared().runAlert(alert).button != 0) return;
  // Hidden files keep their tags.
  for (const auto &file : filteredItems()) file->clearAllTags();
  flushEditPanelWithItem(selectedItem());
  reloadLibraryData();
}

// --- batch text transforms ---

void MainWndController::transformAll(bool (QMKAudioFile::*op)(long *)) {
  // Pending edits of the pane count as the file's values.
  serializeEditPanelToItem();
  long files = 0;
  long tags = 0;
  for (const auto &file : filteredItems()) {
    long count = 0;
    // op reports whether the file changed and writes the number of changed tags into count. For
    // example, three files changing 2, 1 and 4 tags give files 3 and tags 7.
    if ((file.get()->*op)(&count)) {
      ++files;
      tags += count;
    }
  }
  postNotification(files, tags);
  // The table is reloaded only when some file changed.
  if (files > 0) reloadLibraryData();
}

void MainWndController::removeExtraSpaces() {
  transformAll(&QMKAudioFile::removeExtraSpaces);
}

void MainWndController::capitalizeEveryWords() {
  transformAll(&QMKAudioFile::capitalizeEveryWords);
}

void MainWndController::sentenceCase() {
  transformAll(&QMKAudioFile::sentenceCase);
}

void MainWndController::lowercaseClicked() {
  transformAll(&QMKAudioFile::lowerCase);
}

void MainWndController::uppercaseClicked() {
  transformAll(&QMKAudioFile::upperCase);
}

// --- legacy encoding ---

const QMap<QString, QString> &MainWndController::encodingTable() {
  // Maps display names to encoding names and is built once; if two encodings share a display name,
  // the later one wins.
  static const QMap<QString, QString> table = [] {
    QMap<QString, QString> t;
    for (const TextEncoding &e : TextEncodings::available()) t.insert(e.displayName, e.name);
    return t;
  }();
  return table;
}

QString MainWndController::defaultEncodingName() {
  return TextEncodings::displayName(TextEncodings::utf8());
}

void MainWndController::prepareEncodingMenu() {
  // The menu is built on the first call; later calls only update the check marks and the Reset
  // item.
  if (!encodingMenu_) {
    const QStringList words = {QStringLiteral("Unicode"), QStringLiteral("Chinese"),
                               QStringLiteral("Western"), QStringLiteral("Japanese")};
    QMap<QString, QStringList> groups;
    QStringList others;
    for (const QString &name : encodingTable().keys()) {
      bool grouped = false;
      for (const QString &word : words) {
        // A name matching several words lands in every matching group, so it can show in several
        // submenus; a name matching none goes to Others.
        if (!name.contains(word, Qt::CaseInsensitive)) continue;
        groups[word] << name;
        grouped = true;
      }
      if (!grouped) others << name;
    }
    groups[QStringLiteral("Others")] = others;

    encodingMenu_ = new QMenu(this);
    QFont font = encodingMenu_->font();
    font.setPointSize(12);
    encodingMenu_->setFont(font);
    QAction *reset = encodingMenu_->addAction(QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("Reset"));
    connect(reset, &QAction::triggered, this, &MainWndController::ResetEncodingDown);
    encodingMenu_->addSeparator();
    QAction *def = encodingMenu_->addAction(defaultEncodingName());
    def->setCheckable(true);
    connect(def, &QAction::triggered, this, [this, def] { ecodingMenuItemDown(def); });
    encodingMenu_->addSeparator();
    // Submenu order is fixed here, independent of the order of words; a group with no names still
    // gets an empty submenu.
    for (const char *title : {"Unicode", "Chinese", "Japanese", "Western", "Others"}) {
      QStringList names = groups.value(QLatin1String(title));
      names.sort(Qt::CaseInsensitive);
      QMenu *sub = encodingMenu_->addMenu(QLatin1String(title));
      sub->setFont(font);
      for (const QString &name : names) {
        QAction *item = sub->addAction(name);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { ecodingMenuItemDown(item); });
      }
    }
  }
  // Checks follow the button text: only items whose text equals the current name are checked, and
  // Reset is enabled only when the current name is not the default.
  const QString chosen = btnEncoding_->text();
  for (QAction *item : encodingMenu_->actions()) {
    if (item->isSeparator()) continue;
    if (item->objectName() == QLatin1String("Reset")) {
      item->setEnabled(chosen != defaultEncodingName());
    } else if (QMenu *sub = item->menu()) {
      for (QAction *child : sub->actions()) child->setChecked(child->text() == chosen);
    } else {
      item->setChecked(item->text() == chosen);
    }
  }
}

void MainWndController::selectEncodingDown() {
  prepareEncodingMenu();
  // Pops up just below the button.
  encodingMenu_->popup(btnEncoding_->mapToGlobal(QPoint(0, btnEncoding_->height())));
}

void MainWndController::ecodingMenuItemDown(QAction *item) {
  btnEncoding_->setText(item->text());
  confirmEncoding();
}

void MainWndController::ResetEncodingDown() {
  qCDebug(lcLibrary).noquote() << "reset down:" << sender();
  btnEncoding_->setText(defaultEncodingName());
  confirmEncoding();
}

void MainWndController::confirmEncoding() {
  // The new legacy encoding is set before the panes are serialized and re-filled.
  QMKLegacyEncoding::setCurrent(encodingTable().value(btnEncoding_->text()));
  // Every file is written by the next save, even when its values read the same.
  for (const auto &file : filteredItems()) file->setEncodingChanged(true);
  // Pane edits go into the files before the panes are re-filled, so they are not lost.
  serializeEditPanelToItem();
  flushEditPanelWithEncodeChange();
  reloadLibraryData();
  // Moves the check marks to the new choice.
  prepareEncodingMenu();
}

// --- closing ---

void MainWndController::closeEvent(QCloseEvent *event) {
  if (confirmWndCtl_->isSaving()) {
    // Never end the process in the middle of a write: close once the save has ended (its
    // progress sheet's Cancel stops it after the file being written).
    event->ignore();
    // Connected only once, however often close is asked for. The single-shot queued connection
    // removes itself and runs close after the save's own handlers have returned.
    if (!closeAfterSave_) {
      closeAfterSave_ = true;
      connect(
          confirmWndCtl_, &VXConfirmExportWndCtl::saveFinished, this,
          [this] {
            closeAfterSave_ = false;
            close();
          },
          Qt::ConnectionType(Qt::SingleShotConnection | Qt::QueuedConnection));
      postBottomNotification(Localizer::tr(QStringLiteral("QuitAfterSaveTip")));
    }
    return;
  }
  // Reading files is safe to stop at any point.
  if (libViewCtl_->isImporting()) libViewCtl_->bLoadCanceled() = true;
  // With nothing unsaved the window closes normally.
  if (appShouldTerminate()) {
    event->accept();
    emit aboutToTerminate();
    return;
  }
  Prompter::Alert alert;
  alert.title = Localizer::tr(QStringLiteral("Warning"));
  alert.messageText = Localizer::tr(QStringLiteral("Exit Confirm Tip"));
  alert.buttons = {Localizer::tr(QStringLiteral("Exit")), Localizer::tr(QStringLiteral("Cancel"))};
  alert.parent = this;
  // Button 0 is Exit; any other answer keeps the window open.
  if (Prompter::shared().runAlert(alert).button != 0) {
    event->ignore();
    return;
  }
  event->accept();
  emit aboutToTerminate();
  // Exit discards the tag edits and ends at once; the settings still reach the disk.
  UserDefaults::standard().synchronize();
  // Uses the terminateProcess hook when one is set, otherwise std::_Exit(1), which skips
  // destructors and atexit handlers and exits with status 1.
  if (terminateProcess)
    terminateProcess(1);
  else
    std::_Exit(1);
}
