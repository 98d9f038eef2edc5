#pragma once

#include <QWidget>
#include <functional>

#include "tagmodel/QMKAudioFile.h"

class QLabel;
class QSlider;
class QToolButton;

// The small player panel: what plays, elapsed and total time, a position slider and a
// play/pause button. It always shows the playing file, not the selected one. When a file
// has played to its end, the library's next file plays.
class VXMiniPlayerViewController : public QWidget {
  Q_OBJECT
 public:
  explicit VXMiniPlayerViewController(QWidget *parent = nullptr);
  ~VXMiniPlayerViewController() override;

  // The file after `file` in the library's current list, or none (the window sets it).
  std::function<QMKAudioFilePtr(const QMKAudioFilePtr &file)> nextItem;
  // Plays the window's selected file (the button asks the window, as double-click does).
  std::function<void()> playCurrentFile;

  // The file already playing pauses or resumes; another one starts from its beginning.
  void playFile(const QMKAudioFilePtr &file);
  // The library's selection changed; none stops playback.
  void flushPanelWithItem(const QMKAudioFilePtr &file);
  void refreshPlayPauseBtn();

  int ignoreCount() const { return ignoreCount_; }
  QLabel *lblTitle() const { return lblTitle_; }
  QLabel *lblProgress() const { return lblProgress_; }
  QSlider *sliderPrg() const { return sliderPrg_; }
  QToolButton *btnPlayPause() const { return btnPlayPause_; }
  // "play" or "pause": what the button shows.
  QString buttonImageName() const;

 public slots:
  void playPauseClicked();
  // The slider was let go (or clicked): play from there.
  void prgSliderClicked();

 private:
  void playStarted(const QMKAudioFilePtr &file);
  void playProgress(double seconds);
  void playEnded(const QMKAudioFilePtr &file);
  void playFailed(const QMKAudioFilePtr &file, const QString &reason);
  void setProgress(double position, double total);

  int ignoreCount_ = 0;
  QLabel *lblTitle_;
  QLabel *lblProgress_;
  QSlider *sliderPrg_;
  QToolButton *btnPlayPause_;
};
