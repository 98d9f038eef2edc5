#pragma once

#include "editing/VXBaseTabItemViewCtl.h"

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

// The rename pane: the pattern (its items joined by ","), a palette of the tokens, and the
// name the pattern builds for the pane's file. Number and date tokens carry a menu of styles
// (on their palette button and on the token under the cursor in the pattern).
class VXRenameViewCtl : public VXBaseTabItemViewCtl {
  Q_OBJECT
 public:
  static const QString LastTokenKey;      // "VX_LAST_RENAME_TOKEN"
  static const QString LastTrackFmtKey;   // "VX_LAST_TRACK_NUM_FMT"
  static const QString LastDateStyleKey;  // "VX_LAST_RENAME_DATE_STYLE"

  explicit VXRenameViewCtl(QWidget *parent = nullptr);

  static QString getDestNameWithTokenString(const QString &pattern, const QMKAudioFile &file,
                                            const QString &trackNumFmt);
  static QString getTrackNumFmt(const QString &style);

  void flushWithAudioItem(const QMKAudioFilePtr &file) override;
  void flushPreview();
  QString tokenString() const;
  QString trackNumFmt() const { return trackNumFmt_; }
  // The style menu of a token ("set Menu"), or null for a token without one.
  QMenu *menuForToken(const QString &token);

  QLineEdit *tokenField() const { return tokenField_; }
  QLabel *previewLabel() const { return lblPreview_; }
  QLabel *warningLabel() const { return lblWarning_; }
  QList<QToolButton *> paletteButtons() const { return palette_; }

 public slots:
  void chkEnableDown();
  // A user's edit of the pattern.
  void controlTextDidChange();
  void trackNumFmtClicked(const QString &style);
  void dateMenuClicked(const QString &style);
  void saveAllChkDown(QAbstractButton *chk) override { (void)chk; }

 private:
  void insertToken(const QString &token);
  void showTokenMenu(const QPoint &pos);

  QLineEdit *tokenField_;
  QLineEdit *tokenElements_;
  QLabel *lblPreview_;
  QLabel *lblWarning_;
  QList<QToolButton *> palette_;
  QMenu *menu_ = nullptr;
  QString trackNumFmt_;
};
