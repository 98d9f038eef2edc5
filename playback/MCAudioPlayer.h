#pragma once

#include <QObject>
#include <QRecursiveMutex>
#include <QTimer>
#include <memory>

#include "tagmodel/QMKAudioFile.h"

class VXPlayer;

// Posted by the shared player (object: the player) with "kMusicInfo" (the file, a
// QMKAudioFilePtr in the QVariant) and "kProgressInfo" (seconds) or "kActionByUsert".
inline const QString MCAudioPlayerPlayStartNotify = QStringLiteral("MCAudioPlayerPlayStartNotify");
inline const QString MCAudioPlayerPlayProgressNotify =
    QStringLiteral("MCAudioPlayerPlayProgressNotify");
inline const QString MCAudioPlayerPlayEndNotify = QStringLiteral("MCAudioPlayerPlayEndNotify");
// A file could not be played: "kMusicInfo" and "kErrorInfo" (the reason).
inline const QString MCAudioPlayerPlayErrorNotify = QStringLiteral("MCAudioPlayerPlayErrorNotify");
inline const QString kMusicInfo = QStringLiteral("kMusicInfo");
inline const QString kProgressInfo = QStringLiteral("kProgressInfo");
inline const QString kActionByUsert = QStringLiteral("kActionByUsert");
inline const QString kErrorInfo = QStringLiteral("kErrorInfo");

// The process-wide player: one file at a time, idle, playing or paused. A fresh VXPlayer
// is made for every file. While a file plays, a one-second timer announces the position;
// the end is announced when the stream has played its last sample.
class MCAudioPlayer : public QObject {
  Q_OBJECT
 public:
  static MCAudioPlayer &shareAudioPlayer();

  // Replaces the engine and remembers the file to play next (none: idle).
  void setPlayingMusic(const QMKAudioFilePtr &file);
  QMKAudioFilePtr playingMusic() const;
  bool isPlaying() const;
  VXPlayer *player() const { return player_.get(); }

  // Starts the playing file from its beginning. False (and the error notification) when it
  // cannot be played; the player is then idle.
  bool play();
  void togglePlayPause();
  void pause();
  void stop();
  void seek(double seconds);

  // Seconds between progress announcements (tests shorten it).
  void setProgressInterval(int ms) { prgTimer_.setInterval(ms); }

 private:
  MCAudioPlayer();
  void tick();
  void ended();
  void failed(const QString &message);

  mutable QRecursiveMutex lock_;
  std::unique_ptr<VXPlayer> player_;
  QMKAudioFilePtr playingMusic_;
  bool isPlaying_ = false;
  QTimer prgTimer_;
};
