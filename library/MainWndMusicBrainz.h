#pragma once

#include <QObject>

#include "online/widgets/VXMusicBrainzSearchWndCtl.h"

class MainWndController;

// The main window's side of the MusicBrainz window: it opens the window for the library's
// selection, answers which file is looked up, and moves to the next or previous file.
class MainWndMusicBrainz : public QObject,
                           public VXMusicBrainzSearchWndCtlDataSource,
                           public VXMusicBrainzSearchWndCtlDelegate {
  Q_OBJECT
 public:
  explicit MainWndMusicBrainz(MainWndController *mainWnd);

  // Creates the window on first use, shows it as a sheet for the selection and searches.
  void searchFromMusicBrainz();
  VXMusicBrainzSearchWndCtl *mbWndCtl() const { return mbWndCtl_; }

  QMKAudioFilePtr mbSearchWndCtlGetSelectedAudioFile(VXMusicBrainzSearchWndCtl *) override;
  void mbSearchWndCtlCommitPendingEdits(VXMusicBrainzSearchWndCtl *) override;
  void mbSearchWndCtlDidClickNext(VXMusicBrainzSearchWndCtl *wnd) override;
  void mbSearchWndCtlDidClickPrev(VXMusicBrainzSearchWndCtl *wnd) override;

 private:
  MainWndController *mainWnd_;
  VXMusicBrainzSearchWndCtl *mbWndCtl_ = nullptr;
};
