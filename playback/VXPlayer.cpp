/*
 * Plays one audio file at a time through a GStreamer playbin that is created on the first load and
 * then reused. flushWithPath loads and starts a file; togglePlayPause, seekto and stop drive the
 * pipeline, and state_ follows it. End-of-stream and error messages arrive on GStreamer's thread
 * in busSyncHandler. It queues them to the object's thread, tagged with generation_. handleEnd and
 * handleError drop any message whose generation is no longer current, then emit endOfStream or
 * failed.
 */
#include "playback/VXPlayer.h"

#include <gst/gst.h>

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include "platform/FileNames.h"
#include "playback/VXPlaybackLog.h"

namespace {

void ensureGstInit() {
  // A function-local static is initialized once, so gst_init runs once even when players are
  // created from several threads.
  static const bool done = [] {
    gst_init(nullptr, nullptr);
    return true;
  }();
  (void)done;
}

}  // namespace

VXPlayer::VXPlayer(QObject *parent) : QObject(parent) {
  ensureGstInit();
}

VXPlayer::~VXPlayer() {
  if (!playbin_) return;
  // The pipeline goes to NULL before its last reference is dropped. The sync handler is cleared
  // first, so no message can reach a destroyed player.
  gst_element_set_state(playbin_, GST_STATE_NULL);
  GstBus *bus = gst_element_get_bus(playbin_);
  gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
  gst_object_unref(bus);
  gst_object_unref(playbin_);
}

bool VXPlayer::flushWithPath(const QString &path, QMKError *error) {
  // stop() bumps the generation, so messages still queued for the previous file are dropped.
  stop();
  const QString domain = QStringLiteral("VXPlayer");
  // Failures carry the "VXPlayer" domain with codes 1 (no such file), 2 (no playbin) and 3 (output
  // did not start).
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    QMKError::fill(error, domain, 1, QStringLiteral("The file does not exist."));
    return false;
  }
  if (!playbin_) {
    playbin_ = gst_element_factory_make("playbin", nullptr);
    if (!playbin_) {
      QMKError::fill(error, domain, 2, QStringLiteral("GStreamer's playbin is not installed."));
      return false;
    }
    // Video and subtitles are never shown.
    gint flags = 0;
    g_object_get(playbin_, "flags", &flags, nullptr);
    flags &= ~((1 << 0) | (1 << 2));  // GST_PLAY_FLAG_VIDEO | GST_PLAY_FLAG_TEXT
    g_object_set(playbin_, "flags", flags, nullptr);
    // The variable holds a pipeline description for the audio sink. If it cannot be parsed, a
    // warning is logged and playbin keeps its default sink.
    const QByteArray sink = qgetenv("QMK_AUDIO_SINK");
    if (!sink.isEmpty()) {
      GError *err = nullptr;
      GstElement *audio = gst_parse_bin_from_description(sink.constData(), TRUE, &err);
      if (audio)
        g_object_set(playbin_, "audio-sink", audio, nullptr);
      else
        qCWarning(lcPlayback) << "QMK_AUDIO_SINK:" << (err ? err->message : "unusable");
      if (err) g_error_free(err);
    }
    GstBus *bus = gst_element_get_bus(playbin_);
    // The handler runs on the posting thread, and this pointer is passed as its data.
    gst_bus_set_sync_handler(bus, reinterpret_cast<GstBusSyncHandler>(&VXPlayer::busSyncHandler),
                             this, nullptr);
    gst_object_unref(bus);
  }
  // The generation is bumped here too, because stop() skips bumping it when the player is already
  // stopped.
  ++generation_;
  path_ = path;
  // The URI carries the name's exact bytes, also when they are not UTF-8.
  const QByteArray native = FileNames::encode(QFileInfo(path).absoluteFilePath());
  gchar *uri = gst_filename_to_uri(native.constData(), nullptr);
  // The current volume is reapplied, so a level set earlier carries over to the new file.
  g_object_set(playbin_, "uri", uri, "volume", volume_, nullptr);
  g_free(uri);
  if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // On failure the pipeline returns to NULL, and state_ is still Stopped from the stop() call
    // above.
    gst_element_set_state(playbin_, GST_STATE_NULL);
    QMKError::fill(error, domain, 3, QStringLiteral("The audio output could not be started."));
    return false;
  }
  state_ = Playing;
  return true;
}

int VXPlayer::busSyncHandler(GstBus *, GstMessage *message, void *data) {
  // GStreamer's streaming thread: only hand over what the main thread needs.
  auto *self = static_cast<VXPlayer *>(data);
  const GstMessageType type = GST_MESSAGE_TYPE(message);
  if (type == GST_MESSAGE_EOS || type == GST_MESSAGE_ERROR) {
    // Tagged with the file it belongs to; the player drops it if another file came since.
    // The handler is removed before the player is destroyed.
    const quint64 generation = self->generation_.load();
    // The queued lambda runs only if the player still exists when the main thread reaches it.
    QPointer<VXPlayer> guard(self);
    if (type == GST_MESSAGE_EOS) {
      QMetaObject::invokeMethod(
          self,
          [guard, generation] {
            if (guard) guard->handleEnd(generation);
          },
          Qt::QueuedConnection);
    } else {
      GError *err = nullptr;
      gst_message_parse_error(message, &err, nullptr);
      const QString text = err ? QString::fromUtf8(err->message) : QStringLiteral("error");
      if (err) g_error_free(err);
      QMetaObject::invokeMethod(
          self,
          [guard, generation, text] {
            if (guard) guard->handleError(generation, text);
          },
          Qt::QueuedConnection);
    }
  }
  gst_message_unref(message);
  // Returning DROP keeps messages off the asynchronous bus queue. The handler owns the message,
  // hence the unref above.
  return GST_BUS_DROP;
}

void VXPlayer::handleEnd(quint64 generation) {
  // A stale generation, or a player already stopped, ignores the end.
  if (generation != generation_ || state_ == Stopped) return;
  qCDebug(lcPlayback).noquote() << "end of" << path_;
  setPipelineState(GST_STATE_NULL);
  state_ = Stopped;
  emit endOfStream();
}

void VXPlayer::handleError(quint64 generation, const QString &message) {
  if (generation != generation_ || state_ == Stopped) return;
  qCInfo(lcPlayback).noquote() << "cannot play" << path_ << ":" << message;
  setPipelineState(GST_STATE_NULL);
  state_ = Stopped;
  emit failed(message);
}

void VXPlayer::setPipelineState(int state) {
  if (playbin_) gst_element_set_state(playbin_, GstState(state));
}

void VXPlayer::setVolume(double volume) {
  // The volume is clamped to 0..1. Example: 1.7 becomes 1.0, and -0.2 becomes 0.0.
  volume_ = qBound(0.0, volume, 1.0);
  if (playbin_) g_object_set(playbin_, "volume", volume_, nullptr);
}

void VXPlayer::togglePlayPause() {
  // A stopped player is left alone: only Playing and Paused switch between each other.
  if (state_ == Playing) {
    setPipelineState(GST_STATE_PAUSED);
    state_ = Paused;
  } else if (state_ == Paused) {
    setPipelineState(GST_STATE_PLAYING);
    state_ = Playing;
  }
}

double VXPlayer::currentPlaybackTime() const {
  gint64 pos = 0;
  if (!playbin_ || state_ == Stopped ||
      !gst_element_query_position(playbin_, GST_FORMAT_TIME, &pos) || pos < 0)
    return 0;
  // GStreamer reports nanoseconds. Example: 90000000000 becomes 90.0 seconds. The time is 0 when
  // stopped, when the query fails or when the position is negative.
  return double(pos) / GST_SECOND;
}

double VXPlayer::duration() const {
  gint64 len = 0;
  if (!playbin_ || state_ == Stopped ||
      !gst_element_query_duration(playbin_, GST_FORMAT_TIME, &len) || len < 0)
    return 0;
  return double(len) / GST_SECOND;
}

void VXPlayer::seekto(double seconds) {
  if (!playbin_ || state_ == Stopped) return;
  // A seek right after loading waits for the pipeline to have prerolled.
  gst_element_get_state(playbin_, nullptr, nullptr, 2 * GST_SECOND);
  // FLUSH discards queued data so the jump is immediate. KEY_UNIT may land on a nearby keyframe
  // rather than the exact time. Negative seconds seek to 0.
  gst_element_seek_simple(playbin_, GST_FORMAT_TIME,
                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                          gint64(qMax(0.0, seconds) * GST_SECOND));
}

void VXPlayer::stop() {
  // Stopping an already stopped player changes nothing, not even the generation.
  if (state_ == Stopped) return;
  ++generation_;
  setPipelineState(GST_STATE_NULL);
  state_ = Stopped;
}
