#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "online/VXBatchDownload.h"
#include "tagmodel/QMKAudioFile.h"

class MainWndController;

// The main window's download of album pictures and lyrics: for the selected file or the
// library's current list, one file after another, with the progress sheet and a report of
// the files for which nothing was found. Downloaded values change the file objects only
// (marked modified); a later save writes them.
class VXDownloadController : public QObject {
  Q_OBJECT
 public:
  explicit VXDownloadController(MainWndController *main);
  ~VXDownloadController() override;

  void downloadArtworkForCurrent();
  void downloadLyricForCurrent();
  void downloadArtworksForAll();
  void downloadLyricsForAll();

  bool isRunning() const { return download_.isRunning(); }
  bool bDownloadCanceled() const { return bDownloadCanceled_; }
  // Picks one of several lyric candidates (the chosen row, or -1); tests replace it.
  OnlineAlbumImgLRCFetcher::Chooser lyricChooser;

 private:
  void startDownload(bool all, VXBatchDownload::Kind kind);
  void finished(bool cancelled);

  MainWndController *main_;
  VXBatchDownload download_;
  VXBatchDownload::Kind kind_ = VXBatchDownload::Artwork;
  QList<QMKAudioFilePtr> files_;
  QStringList failures_;  // names of the first files nothing was found for
  int failureCount_ = 0;
  bool bDownloadCanceled_ = false;
  void *observer_ = nullptr;
};
