#pragma once

#include <QObject>
#include <QString>
#include <atomic>

#include "platform/QMKError.h"

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

// Plays one audio file through GStreamer's playbin: load, play, pause, seek, stop.
//
// The stream's own events drive it: endOfStream() when the last sample has been played
// (never guessed from the position, which would cut the end and miss a paused file's
// end), failed() when the file cannot be decoded or no output works. Bus messages are
// taken on GStreamer's thread and handed to the object's thread, so the signals always come
// on the thread that owns the player (the main thread).
//
// The audio output is playbin's choice unless QMK_AUDIO_SINK names a pipeline description
// (tests use "fakesink sync=true": real timing, no sound card).
class VXPlayer : public QObject {
  Q_OBJECT
 public:
  enum PlaybackState { Playing = 0, Paused = 1, Stopped = 2 };

  explicit VXPlayer(QObject *parent = nullptr);
  ~VXPlayer() override;

  // Loads the file at path and starts playing it. False (with the reason) when the path is
  // no readable file or the pipeline cannot be started; a file that turns out not to be
  // audio is reported later by failed().
  bool flushWithPath(const QString &path, QMKError *error = nullptr);
  // Kept for the player's callers: output starts with flushWithPath already.
  void showAudio() {}
  // Linear volume of the player's own scale: 0 silent, 1 full.
  void setVolume(double volume);
  double volume() const { return volume_; }
  void togglePlayPause();
  PlaybackState playbackState() const { return state_; }
  // Seconds from the start; 0 before anything plays.
  double currentPlaybackTime() const;
  // Seconds; 0 until the stream tells its length.
  double duration() const;
  void seekto(double seconds);
  void stop();
  // Playback ran through the timer of its owner; nothing of its own to stop.
  void stopRefreshTimer() {}

  QString path() const { return path_; }

 signals:
  void endOfStream();
  void failed(const QString &message);

 private:
  static int busSyncHandler(GstBus *bus, GstMessage *message, void *self);
  void handleEnd(quint64 generation);
  void handleError(quint64 generation, const QString &message);
  void setPipelineState(int state);

  GstElement *playbin_ = nullptr;
  PlaybackState state_ = Stopped;
  double volume_ = 1.0;
  QString path_;
  // Messages of an earlier file that arrive after a new one was loaded are dropped.
  std::atomic<quint64> generation_{0};
};
