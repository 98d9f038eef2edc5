/*
 * Connects the main window controller to the MusicBrainz search window. MainWndController makes
 * one MainWndMusicBrainz on first use, and it makes the search window once and registers itself as
 * that window's data source and delegate. The window then calls back here to read the selected
 * file, to commit pending edits, and to step the library selection.
 */
#include "library/MainWndMusicBrainz.h"

#include "library/MainWndController.h"

MainWndMusicBrainz::MainWndMusicBrainz(MainWndController *mainWnd)
    : QObject(mainWnd), mainWnd_(mainWnd) {}

void MainWndMusicBrainz::searchFromMusicBrainz() {
  if (!mbWndCtl_) {
    mbWndCtl_ = new VXMusicBrainzSearchWndCtl(mainWnd_);
    mbWndCtl_->setDataSource(this);
    mbWndCtl_->setDelegate(this);
  }
  mbWndCtl_->flushPanelWithSelectinChanged();
  mbWndCtl_->open();
  mbWndCtl_->startNewSearch();
}

QMKAudioFilePtr MainWndMusicBrainz::mbSearchWndCtlGetSelectedAudioFile(
    VXMusicBrainzSearchWndCtl *) {
  return mainWnd_->selectedItem();
}

void MainWndMusicBrainz::mbSearchWndCtlCommitPendingEdits(VXMusicBrainzSearchWndCtl *) {
  mainWnd_->serializeEditPanelToItem();
}

void MainWndMusicBrainz::mbSearchWndCtlDidClickNext(VXMusicBrainzSearchWndCtl *wnd) {
  // The selection moves first because the panel refresh and the new search read the selected file
  // back through mbSearchWndCtlGetSelectedAudioFile.
  mainWnd_->nextDown();
  wnd->flushPanelWithSelectinChanged();
  wnd->startNewSearch();
}

void MainWndMusicBrainz::mbSearchWndCtlDidClickPrev(VXMusicBrainzSearchWndCtl *wnd) {
  mainWnd_->previousDown();
  wnd->flushPanelWithSelectinChanged();
  wnd->startNewSearch();
}

void MainWndController::searchFromMusicBrainz() {
  if (!musicBrainz_) musicBrainz_ = new MainWndMusicBrainz(this);
  musicBrainz_->searchFromMusicBrainz();
}
