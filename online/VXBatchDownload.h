#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "compnents/Shared/Artwork.h"
#include "online/OnlineAlbumImgLRCFetcher.h"
#include "tagmodel/QMKAudioFile.h"

// Album pictures or lyrics for a list of files, fetched one file after another on a worker
// thread. The worker only sees the values it was given (never the file objects, which the
// window draws meanwhile); what it finds comes back to the main thread, where apply() puts
// it into the file. A picture counts as found only once its bytes decode as a picture, so a
// failed download never touches the file's artwork. Pictures are looked up once per artist
// and album in a run: an album of twelve tracks sends one request.
class VXBatchDownload : public QObject {
  Q_OBJECT
 public:
  enum Kind { Artwork = 1, Lyrics = 2 };

  // What the lookups need of one file, read on the main thread.
  struct Item {
    QString artist;  // the artist, or the album artist when the artist is empty
    QString title, album, fileName;
    int durationSeconds = 0;
    static Item of(const QMKAudioFile &file);
  };

  struct Outcome {
    enum Status { Found, NotFound, Skipped, Failed, Cancelled };
    Status status = NotFound;
    QString why;  // for Skipped and Failed
    ::Artwork picture;
    QString lyrics;
  };

  explicit VXBatchDownload(QObject *parent = nullptr);
  // Cancels a run still going; its worker ends at its next step without calling back.
  ~VXBatchDownload() override;

  // Called on the main thread as the run goes: before each file, with each file's outcome,
  // and once at the end (cancelled: Cancel stopped the run before its last file).
  std::function<void(int index)> onStarting;
  std::function<void(int index, const Outcome &outcome)> onOutcome;
  std::function<void(bool cancelled)> onFinished;
  // Asks the user to choose among lyric candidates (on the main thread); without it the
  // best candidate is taken.
  OnlineAlbumImgLRCFetcher::Chooser chooser;

  // Starts a run; false when one is already going.
  bool start(const QList<Item> &items, Kind kind);
  void cancel();
  bool isRunning() const;

  // Puts a found outcome into file (main thread) and says what it did: "added", "replaced",
  // "not found", "skipped: WHY" or "failed: WHY". artworkOption is the
  // "ArtWorkDownloadOptionsKey" setting: 0 the picture replaces the artwork, 1 it goes
  // first, 2 last. The file is marked modified only when it changed.
  static QString apply(QMKAudioFile &file, Kind kind, const Outcome &outcome, int artworkOption);

 private:
  struct Run;
  std::shared_ptr<Run> run_;
};
