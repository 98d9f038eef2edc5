/*
 * Keeps the process-wide player: one VXPlayer engine per file, guarded by a recursive lock. It
 * relays play start, periodic progress, end and failure as notifications that carry the file.
 * setPlayingMusic swaps the engine and names the file, and play then loads and starts it. The
 * engine's endOfStream and failed signals lead to ended and failed, which stop the player and then
 * post. Each notification is posted after the lock has been released.
 */
#include "playback/MCAudioPlayer.h"

#include "platform/NotificationCenter.h"
#include "playback/VXPlaybackLog.h"
#include "playback/VXPlayer.h"

MCAudioPlayer &MCAudioPlayer::shareAudioPlayer() {
  static MCAudioPlayer *player = new MCAudioPlayer;  // lives as long as the process
  return *player;
}

MCAudioPlayer::MCAudioPlayer() {
  prgTimer_.setInterval(1000);
  connect(&prgTimer_, &QTimer::timeout, this, &MCAudioPlayer::tick);
}

void MCAudioPlayer::setPlayingMusic(const QMKAudioFilePtr &file) {
  // The lock is recursive because stop and play call setPlayingMusic while already holding it.
  QMutexLocker locker(&lock_);
  if (player_) {
    player_->stopRefreshTimer();
    player_->stop();
    // Disconnecting first keeps a late end or error from the old engine away from ended and
    // failed.
    player_->disconnect(this);
    // The engine may be announcing its end right now: it goes once that call has returned.
    player_.release()->deleteLater();
  }
  player_ = std::make_unique<VXPlayer>();
  connect(player_.get(), &VXPlayer::endOfStream, this, &MCAudioPlayer::ended);
  connect(player_.get(), &VXPlayer::failed, this, &MCAudioPlayer::failed);
  playingMusic_ = file;
}

QMKAudioFilePtr MCAudioPlayer::playingMusic() const {
  QMutexLocker locker(&lock_);
  return playingMusic_;
}

bool MCAudioPlayer::isPlaying() const {
  QMutexLocker locker(&lock_);
  return isPlaying_;
}

bool MCAudioPlayer::play() {
  QMutexLocker locker(&lock_);
  if (!playingMusic_) return false;
  if (!player_) setPlayingMusic(playingMusic_);
  QMKError error;
  if (!player_->flushWithPath(playingMusic_->filePath(), &error)) {
    // The lock is released before failed() stops the player and posts, so observers do not run
    // under it.
    locker.unlock();
    failed(error.message);
    return false;
  }
  player_->showAudio();
  player_->setVolume(1.0);
  isPlaying_ = true;
  const QMKAudioFilePtr file = playingMusic_;
  locker.unlock();
  NotificationCenter::defaultCenter().post(
      MCAudioPlayerPlayStartNotify, this,
      {{kMusicInfo, QVariant::fromValue(file)}, {kProgressInfo, 0.0}});
  // The timer starts after the start notification, so the first progress report comes one interval
  // later.
  prgTimer_.start();
  return true;
}

void MCAudioPlayer::togglePlayPause() {
  QMutexLocker locker(&lock_);
  if (!player_) return;
  player_->togglePlayPause();
  // The state is read back from the engine, because its toggle does nothing when it is stopped.
  isPlaying_ = player_->playbackState() == VXPlayer::Playing;
}

void MCAudioPlayer::pause() {
  QMutexLocker locker(&lock_);
  // Acts only while playing, so pause never resumes playback.
  if (!isPlaying_ || !player_) return;
  player_->togglePlayPause();
  isPlaying_ = false;
}

void MCAudioPlayer::stop() {
  QMutexLocker locker(&lock_);
  prgTimer_.stop();
  if (player_) player_->stop();
  isPlaying_ = false;
  // Leaves a fresh idle engine and no file, which is the idle state play() refuses to start from.
  setPlayingMusic(nullptr);
}

void MCAudioPlayer::seek(double seconds) {
  QMutexLocker locker(&lock_);
  if (player_) player_->seekto(seconds);
}

void MCAudioPlayer::tick() {
  QMutexLocker locker(&lock_);
  if (!player_ || !playingMusic_) return;
  const QMKAudioFilePtr file = playingMusic_;
  // The position is read under the lock, but it is posted after the lock is released.
  const double position = player_->currentPlaybackTime();
  locker.unlock();
  NotificationCenter::defaultCenter().post(
      MCAudioPlayerPlayProgressNotify, this,
      {{kMusicInfo, QVariant::fromValue(file)}, {kProgressInfo, position}});
}

void MCAudioPlayer::ended() {
  // The file is read before stop() clears it, so the notification still names what ended.
  // kActionByUsert is false here because the stream reached its end.
  const QMKAudioFilePtr file = playingMusic();
  stop();
  NotificationCenter::defaultCenter().post(
      MCAudioPlayerPlayEndNotify, this,
      {{kMusicInfo, QVariant::fromValue(file)}, {kActionByUsert, false}});
}

void MCAudioPlayer::failed(const QString &message) {
  // The error notification likewise names the file captured before stop().
  const QMKAudioFilePtr file = playingMusic();
  stop();
  NotificationCenter::defaultCenter().post(
      MCAudioPlayerPlayErrorNotify, this,
      {{kMusicInfo, QVariant::fromValue(file)}, {kErrorInfo, message}});
}
