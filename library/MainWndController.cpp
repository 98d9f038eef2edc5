#include "library/MainWndController.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "compnents/Shared/GlobalFun.h"
#include "library/VXLibraryViewController.h"
#include "library/VXLoadingWndCtl.h"
#include "library/VXSegmentedControl.h"
#include "library/VXStatusTipsLabel.h"
#include "platform/Desktop.h"
#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

namespace {
MainWndController *gShared = nullptr;
}

MainWndController *MainWndController::sharedMainWndController() {
  return gShared;
}

QUrl MainWndController::helpURL() {
  return QUrl(QStringLiteral("https://quillmark.example/help"));
}

void MainWndController::registerUserDefaults() {
  const QString home = GlobalFun::RealHomeDirectory();
  UserDefaults::standard().registerDefaults({
      {"TrimLRCTime", true},
      {"ServerType1", 2},
      {"bStripAPEINMP3", 0},
      {"bStripID3V1INMP3", 1},
      {"SearchType", 1},
      {"DefaultRenamePathOptionKey", 1},
      {"DefaultRenameOutputPathKey",
       Localizer::format(QStringLiteral("%@/Music/%@"), home, GlobalFun::getProductName())},
      {"ArtWorkDownloadOptionsKey", 0},
      {"VX_LAST_RENAME_DATE_STYLE", QStringLiteral("yyyy-MM-dd")},
      {"CustomColumnsDefKey", QStringList{"Filename", "Artist", "Track", "Year"}},
      {"TrackDiscNumFormatTypeKey", QStringLiteral("0x")},
      {"ID3V2SaveTagMajorVersionKey", 4},
      {"bStripID3V1InFlacFileKey", true},
      {"PreferedTagFmtInFlacFileKey", 0},
  });
}

MainWndController::MainWndController(QWidget *parent) : QMainWindow(parent) {
  gShared = this;
  setWindowTitle(GlobalFun::getProductName());
  NotificationCenter::defaultCenter().addObserver(
      this, VXLoadingPrgWndCanceledNotification,
      [this](const QString &, void *, const QVariantMap &) { loadingPrgCanceled(); });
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

  // The editor panes take this place.
  editingArea_ = new QWidget(this);
  editingArea_->setObjectName(QStringLiteral("editingArea"));
  editingArea_->setMinimumWidth(320);

  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->addWidget(libraryPane);
  splitter_->addWidget(editingArea_);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 2);
  setCentralWidget(splitter_);

  loadWndCtl_ = new VXLoadingWndCtl(this);
  bottomTipsLbl_ = new VXStatusTipsLabel(this);
  statusBar()->addWidget(bottomTipsLbl_, 1);
  statusBar()->setSizeGripEnabled(true);

  buildMenus();
  resize(1100, 700);
  library(libViewCtl_, nullptr);
  libraryContentDidChanged(libViewCtl_);
}

MainWndController::~MainWndController() {
  NotificationCenter::defaultCenter().removeObserver(this);
  if (gShared == this) gShared = nullptr;
}

void MainWndController::buildMenus() {
  QMenu *file = menuBar()->addMenu(Localizer::tr(QStringLiteral("&File")));
  QAction *import = file->addAction(Localizer::tr(QStringLiteral("Import Files...")), this,
                                    &MainWndController::importFilesDown);
  import->setShortcut(QKeySequence::Open);
  file->addSeparator();
  QAction *quit = file->addAction(Localizer::tr(QStringLiteral("Quit")), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);

  QMenu *lib = menuBar()->addMenu(Localizer::tr(QStringLiteral("&Library")));
  QAction *prev = lib->addAction(Localizer::tr(QStringLiteral("Previous File")), this,
                                 &MainWndController::previousDown);
  prev->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  QAction *next = lib->addAction(Localizer::tr(QStringLiteral("Next File")), this,
                                 &MainWndController::nextDown);
  next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  lib->addSeparator();
  lib->addAction(Localizer::tr(QStringLiteral("Show in File Manager")), libViewCtl_,
                 &VXLibraryViewController::revealFinderDown);
  lib->addAction(Localizer::tr(QStringLiteral("Preview")), libViewCtl_,
                 &VXLibraryViewController::quicklookDown);
  lib->addSeparator();
  lib->addAction(Localizer::tr(QStringLiteral("Remove")), libViewCtl_,
                 &VXLibraryViewController::removeDown);
  lib->addAction(Localizer::tr(QStringLiteral("Clear Library")), this,
                 &MainWndController::clearLibraryDown);
  QAction *find = lib->addAction(Localizer::tr(QStringLiteral("Search")), this, [this] {
    libViewCtl_->searchField()->setFocus();
    libViewCtl_->searchField()->selectAll();
  });
  find->setShortcut(QKeySequence::Find);
}

void MainWndController::loadMediasWithPaths(const QStringList &paths, int index) {
  libViewCtl_->loadMediasWithPaths(paths, index);
}

bool MainWndController::appShouldTerminate() const {
  for (const auto &file : libViewCtl_->filteredItems())
    if (file->status() == QMKAudioFile::Modified || file->encodingChanged()) return false;
  return true;
}

void MainWndController::library(VXLibraryViewController *, const QMKAudioFilePtr &file) {
  shownFile_ = file;
}

void MainWndController::libraryContentDidChanged(VXLibraryViewController *library) {
  const auto &list = library->filteredItems();
  if (list.isEmpty()) {
    bottomTipsLbl_->setStringValue(QString());
    return;
  }
  double seconds = 0;
  for (const auto &file : list) seconds += file->duration();
  bottomTipsLbl_->setStringValue(Localizer::trFormat(QStringLiteral("StatusBarInfo"),
                                                     qlonglong(list.size()),
                                                     GlobalFun::getTimeStringBySecond(seconds)));
}

void MainWndController::postBottomNotification(const QString &text) {
  bottomTipsLbl_->pushNotification(text);
}

void MainWndController::showFileInfo() {}

void MainWndController::playCurrentFile() {}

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

void MainWndController::loadingPrgCanceled() {
  libViewCtl_->bLoadCanceled() = true;
}
