// The main window's batch tools: rename, file name to tags, find and replace, CSV export.
#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "editing/VXFileNameToTagWndCtlV1.h"
#include "editing/VXFindAndReplaceWndCtl.h"
#include "editing/VXRenameWndCtl.h"
#include "library/MainWndController.h"
#include "library/VXColumnCatalog.h"
#include "library/VXExportCSVHelper.h"
#include "library/VXLibraryColumns.h"
#include "library/VXLibraryViewController.h"
#include "library/VXLoadingWndCtl.h"
#include "platform/Localizer.h"
#include "platform/Prompter.h"

// Each batch action goes into batchToolActions_ and also into libMenuActions_, which
// updateListActions enables only while the library holds at least one file.
void MainWndController::buildBatchToolMenu(QMenu *menu) {
  // Builds a window-owned action with a localised text and connects it to the given slot; the
  // caller adds it to the menu.
  const auto make = [this](const char *text, auto slot) {
    auto *a = new QAction(Localizer::tr(QLatin1String(text)), this);
    connect(a, &QAction::triggered, this, slot);
    batchToolActions_ << a;
    libMenuActions_ << a;  // enabled while the library holds files
    return a;
  };
  menu->addSeparator();
  QAction *rename = make("Rename Files...", &MainWndController::renameDown);
  // Rename is also reachable from the keyboard with F2.
  rename->setShortcut(QKeySequence(Qt::Key_F2));
  menu->addAction(rename);
  menu->addAction(make("File Name to Tags...", &MainWndController::filenameToTagDown));
  QAction *fr = make("Find and Replace...", &MainWndController::findAndReplaceClicked);
  fr->setShortcut(QKeySequence::Replace);
  menu->addAction(fr);
  menu->addSeparator();
  menu->addAction(make("Export Library to CSV...", &MainWndController::exportCSV));
}

void MainWndController::startProgress(const QString &title) {
  loadWndCtl_->startLoading(title, this);
}

void MainWndController::updateProgress(const QString &line, double fraction) {
  loadWndCtl_->updateProgress(line, fraction);
}

void MainWndController::endProgress() {
  loadWndCtl_->endLoading();
}

// Asks about unsaved work, then opens the rename window on the selected file.
void MainWndController::renameDown() {
  // What the panes hold counts as a change too: the rename re-reads each file from disk.
  serializeEditPanelToItem();
  // The question is skipped only when no file is modified, failed to save, or has a changed
  // encoding.
  if (!appShouldTerminate()) {
    Prompter::Alert alert;
    alert.title = QStringLiteral("Alert");
    alert.messageText = Localizer::tr(QStringLiteral(
        "Do you want to save changes before rename? if not, the changes will be discarded "
        "after rename operation!"));
    alert.buttons = {Localizer::tr(QStringLiteral("Save Changes")),
                     Localizer::tr(QStringLiteral("Discard")),
                     Localizer::tr(QStringLiteral("Cancel"))};
    alert.parent = this;
    const int answer = Prompter::shared().runAlert(alert).button;
    // Button 0 (Save Changes) starts saving every shown file and returns without opening the
    // rename window, so the user has to start the rename again afterwards.
    if (answer == 0) {
      saveToFileDown();
      return;
    }
    // Button 1 (Discard) goes on to the rename; Cancel or any other answer stops here.
    if (answer != 1) return;
  }
  // The rename window is created once and reused, so the loading sheet's Cancel button is
  // connected to cancelRename only once.
  if (!renameWndCtl_) {
    renameWndCtl_ = new VXRenameWndCtl(this, this);
    connect(loadWndCtl_->cancelButton(), &QPushButton::clicked, renameWndCtl_,
            &VXRenameWndCtl::cancelRename);
  }
  const QMKAudioFilePtr selected = selectedItem();
  // With no selected file nothing opens, even after Discard was chosen.
  if (!selected) return;
  renameWndCtl_->flushWithAudioItem(selected);
  renameWndCtl_->open();
}

void MainWndController::filenameToTagDown() {
  // Created on first use and reused on later calls.
  if (!filenameToTagWndCtl_) filenameToTagWndCtl_ = new VXFileNameToTagWndCtlV1(this, this);
  const QMKAudioFilePtr selected = selectedItem();
  if (!selected) return;
  filenameToTagWndCtl_->flushWithAudioItem(selected);
  filenameToTagWndCtl_->open();
}

void MainWndController::findAndReplaceClicked() {
  if (!frWndCtl_) frWndCtl_ = new VXFindAndReplaceWndCtl(this, this);
  frWndCtl_->open();
}

void MainWndController::exportCSV() {
  // Uses the table's column identifiers minus the status column, and exports every library file,
  // including the ones a search hides.
  QStringList ids = libViewCtl_->columns().tableColumnIdentifiers();
  ids.removeAll(VXColumnCatalog::StatusColumn);
  VXExportCSVHelper::sharedInstance().exportCSV(libViewCtl_->aryItems(),
                                                VXExportCSVHelper::columnsFor(ids), this);
}
