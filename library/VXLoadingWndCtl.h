#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

inline const QString VXLoadingPrgWndCanceledNotification =
    QStringLiteral("VXLoadingPrgWndCanceledNotification");

// The shared progress sheet of long work (import, save, download): a title, a detail line
// and a bar from 0 to 1, with Cancel. Cancel only announces itself; the owner of the work
// decides what stops.
//
// When the sheet closes, the window and the widget that had the keyboard before it opened get
// it back. A window manager may hand the focus to the sheet only after it was already hidden
// (a quick save shows and hides it within a few milliseconds); the X focus then sits on an
// unmapped window and every key is lost until another dialog comes and goes; or it takes the
// focus from the hidden sheet and gives it to no window at all. So closing activates the
// window below again, and a focus that still lands on the hidden sheet, or on nothing the
// user can see, is passed back.
class VXLoadingWndCtl : public QDialog {
  Q_OBJECT
 public:
  explicit VXLoadingWndCtl(QWidget *parent = nullptr);

  // Shows the sheet on parent with the title, the bar at 0.
  void startLoading(const QString &title, QWidget *parent);
  void updateProgress(const QString &line, double fraction);
  // Clears the line, resets the bar and closes the sheet.
  void endLoading();

  QString title() const;
  QString detailText() const;
  double progress() const;
  QPushButton *cancelButton() const { return btnCancel_; }

 public slots:
  void cancelDown();

 protected:
  void reject() override;  // Esc and the close button cancel, like the button
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  // late: the focus came to the sheet after it was hidden.
  void returnFocus(bool late);
  void focusWindowChanged();

  QList<WId> ownWindows() const;

  QPointer<QWidget> windowBefore_;
  QPointer<QWidget> focusBefore_;
  QElapsedTimer closedAt_;
  int lateFocusReturns_ = 0;  // bounded, so two windows never trade the focus forever
  QLabel *lblTitle_;
  QLabel *lblDetail_;
  QProgressBar *progress_;
  QPushButton *btnCancel_;
};
