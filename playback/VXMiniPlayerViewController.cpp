/*
 * Builds the mini player panel and keeps it in step with the shared MCAudioPlayer through its
 * notifications. Start sets the title, slider range and total time, and progress moves the label
 * and slider. End either queues the next file or resets the panel, and failure shows the reason.
 * User actions flow the other way: the button calls the window's playCurrentFile, and releasing or
 * clicking the slider seeks. ignoreCount_ counts seeks whose following progress notification is
 * skipped.
 */
#include "playback/VXMiniPlayerViewController.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "compnents/Shared/GlobalFun.h"
#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "playback/MCAudioPlayer.h"

namespace {

QMKAudioFilePtr fileOf(const QVariantMap &userInfo) {
  return userInfo.value(kMusicInfo).value<QMKAudioFilePtr>();
}

MCAudioPlayer &player() {
  return MCAudioPlayer::shareAudioPlayer();
}

}  // namespace

VXMiniPlayerViewController::VXMiniPlayerViewController(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("miniPlayer"));
  btnPlayPause_ = new QToolButton(this);
  btnPlayPause_->setAutoRaise(true);
  btnPlayPause_->setIconSize(QSize(24, 24));
  lblTitle_ = new QLabel(this);
  lblTitle_->setTextInteractionFlags(Qt::NoTextInteraction);
  lblTitle_->setMinimumWidth(80);
  // The Ignored horizontal policy keeps a long title from widening the panel; the label still gets
  // at least 80 pixels.
  lblTitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lblProgress_ = new QLabel(this);
  lblProgress_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sliderPrg_ = new QSlider(Qt::Horizontal, this);
  // A 0..0 range keeps the slider inert until a file starts.
  sliderPrg_->setRange(0, 0);

  auto *text = new QHBoxLayout;
  text->addWidget(lblTitle_, 1);
  text->addWidget(lblProgress_);
  auto *right = new QVBoxLayout;
  right->setSpacing(0);
  right->addLayout(text);
  right->addWidget(sliderPrg_);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(btnPlayPause_);
  layout->addLayout(right, 1);

  connect(btnPlayPause_, &QToolButton::clicked, this,
          &VXMiniPlayerViewController::playPauseClicked);
  connect(sliderPrg_, &QSlider::sliderReleased, this,
          &VXMiniPlayerViewController::prgSliderClicked);
  // A click on the groove steps the slider; the value is set after the action is reported.
  connect(sliderPrg_, &QSlider::actionTriggered, this, [this](int action) {
    // Drags are handled by sliderReleased, so moves and actions during a drag are skipped here.
    // Page steps and key steps change the value only after this signal, so the seek is queued to
    // read the new value.
    if (action == QAbstractSlider::SliderMove || sliderPrg_->isSliderDown()) return;
    QTimer::singleShot(0, this, &VXMiniPlayerViewController::prgSliderClicked);
  });

  auto &center = NotificationCenter::defaultCenter();
  center.addObserver(
      this, MCAudioPlayerPlayStartNotify,
      [this](const QString &, void *, const QVariantMap &info) { playStarted(fileOf(info)); });
  center.addObserver(this, MCAudioPlayerPlayProgressNotify,
                     [this](const QString &, void *, const QVariantMap &info) {
                       playProgress(info.value(kProgressInfo).toDouble());
                     });
  center.addObserver(
      this, MCAudioPlayerPlayEndNotify,
      [this](const QString &, void *, const QVariantMap &info) { playEnded(fileOf(info)); });
  center.addObserver(this, MCAudioPlayerPlayErrorNotify,
                     [this](const QString &, void *, const QVariantMap &info) {
                       playFailed(fileOf(info), info.value(kErrorInfo).toString());
                     });
  // Starts in the empty state, which also stops anything the shared player still holds.
  flushPanelWithItem(nullptr);
}

VXMiniPlayerViewController::~VXMiniPlayerViewController() {
  // The observers are removed first, so no notification reaches the widgets while they are being
  // destroyed.
  NotificationCenter::defaultCenter().removeObserver(this);
  // The panel goes with the main window; nothing plays on without it.
  if (player().playingMusic()) player().stop();
}

void VXMiniPlayerViewController::playFile(const QMKAudioFilePtr &file) {
  if (!file) return;
  // The playing file toggles between pause and resume; any other file is loaded and started from
  // zero.
  if (file == player().playingMusic()) {
    player().togglePlayPause();
  } else {
    player().setPlayingMusic(file);
    sliderPrg_->setValue(0);
    // The seek count is reset, so skips left over from the previous file cannot swallow the new
    // file's first progress reports.
    ignoreCount_ = 0;
    player().play();
  }
  refreshPlayPauseBtn();
}

void VXMiniPlayerViewController::flushPanelWithItem(const QMKAudioFilePtr &file) {
  if (file) {
    btnPlayPause_->setEnabled(true);
    sliderPrg_->setEnabled(true);
    lblTitle_->setEnabled(true);
  } else {
    // Clearing the selection stops playback before the panel empties.
    if (player().playingMusic()) player().stop();
    btnPlayPause_->setEnabled(false);
    sliderPrg_->setEnabled(false);
    lblTitle_->setEnabled(false);
    lblTitle_->setText(Localizer::tr(QStringLiteral("Double click audio to play")));
    lblProgress_->setText(QStringLiteral("00:00/00:00"));
    sliderPrg_->setRange(0, 0);
    sliderPrg_->setValue(0);
  }
  refreshPlayPauseBtn();
}

QString VXMiniPlayerViewController::buttonImageName() const {
  return player().isPlaying() ? QStringLiteral("pause") : QStringLiteral("play");
}

void VXMiniPlayerViewController::refreshPlayPauseBtn() {
  const bool playing = player().isPlaying();
  btnPlayPause_->setIcon(QIcon::fromTheme(playing ? QStringLiteral("media-playback-pause")
                                                  : QStringLiteral("media-playback-start")));
  btnPlayPause_->setText(playing ? Localizer::tr(QStringLiteral("Pause"))
                                 : Localizer::tr(QStringLiteral("Play")));
  btnPlayPause_->setToolTip(btnPlayPause_->text());
}

void VXMiniPlayerViewController::playPauseClicked() {
  if (playCurrentFile) playCurrentFile();
}

void VXMiniPlayerViewController::prgSliderClicked() {
  if (!player().playingMusic()) return;
  // One progress report is skipped for each seek. Example: two quick seeks skip the next two
  // reports.
  ++ignoreCount_;
  // Slider values are whole seconds, so a seek lands on a second boundary.
  player().seek(sliderPrg_->value());
}

void VXMiniPlayerViewController::setProgress(double position, double total) {
  lblProgress_->setText(GlobalFun::getMTimeStringBySecond(position) + QLatin1Char('/') +
                        GlobalFun::getMTimeStringBySecond(total));
}

void VXMiniPlayerViewController::playStarted(const QMKAudioFilePtr &file) {
  if (!file) return;
  const QString artist =
      file->artist().isEmpty() ? Localizer::tr(QStringLiteral("unkown aritst")) : file->artist();
  lblTitle_->setText(Localizer::format(QStringLiteral("%@ (%@)"), file->fileName(), artist));
  lblTitle_->setToolTip(lblTitle_->text());
  setProgress(0, file->duration());
  // The range is rounded up so the last partial second can be reached. Example: a duration of
  // 183.4 gives 0..184.
  sliderPrg_->setRange(0, int(std::ceil(file->duration())));
  refreshPlayPauseBtn();
}

void VXMiniPlayerViewController::playProgress(double seconds) {
  if (ignoreCount_ >= 1) {
    // The first tick after a seek may still carry the old position.
    --ignoreCount_;
    return;
  }
  const QMKAudioFilePtr file = player().playingMusic();
  if (!file) return;
  setProgress(seconds, file->duration());
  // While the user holds the slider, only the label follows playback, so the drag is not fought.
  if (!sliderPrg_->isSliderDown()) sliderPrg_->setValue(int(seconds));
}

void VXMiniPlayerViewController::playEnded(const QMKAudioFilePtr &file) {
  // nextItem is consulted first, even for an empty file; a file it returns is started on a later
  // event-loop turn.
  if (const QMKAudioFilePtr next = nextItem ? nextItem(file) : nullptr) {
    // On the next turn of the event loop, so everyone hears of the end before the start.
    QTimer::singleShot(0, this, [this, next] { playFile(next); });
    return;
  }
  if (!file) return;
  player().stop();
  sliderPrg_->setValue(0);
  // The panel keeps showing the finished file's total time with the position back at zero.
  lblProgress_->setText(QStringLiteral("00:00/") +
                        GlobalFun::getMTimeStringBySecond(file->duration()));
  refreshPlayPauseBtn();
}

void VXMiniPlayerViewController::playFailed(const QMKAudioFilePtr &file, const QString &reason) {
  // Say so instead of showing a file as playing that makes no sound.
  lblTitle_->setText(Localizer::trFormat(QStringLiteral("Cannot play \"%@\": %@"),
                                         file ? file->fileName() : QString(), reason));
  lblTitle_->setToolTip(lblTitle_->text());
  sliderPrg_->setValue(0);
  lblProgress_->setText(QStringLiteral("00:00/00:00"));
  refreshPlayPauseBtn();
}
