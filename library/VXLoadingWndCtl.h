#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

inline const QString VXLoadingPrgWndCanceledNotification =
    QStringLiteral("VXLoadingPrgWndCanceledNotification");

// The shared progress sheet of long work (import, save, download): a title, a detail line
// and a bar from 0 to 1, with Cancel. Cancel only announces itself; the owner of the work
// decides what stops.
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

 private:
  QLabel *lblTitle_;
  QLabel *lblDetail_;
  QProgressBar *progress_;
  QPushButton *btnCancel_;
};
