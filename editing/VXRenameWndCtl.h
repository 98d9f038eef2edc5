#pragma once

#include <QDialog>
#include <memory>

#include "editing/engine/VXRenameJob.h"
#include "tagmodel/QMKAudioFile.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VXEditorHost;
class VXRenameViewCtl;

// The rename sheet: the rename pane, where the files go (each file's own folder, tag 0, or
// an output folder, tag 1), whether the whole current list is renamed, and Rename. The
// renaming runs on a worker (VXRenameJob) under the shared progress sheet; at the end a
// summary says which files could not be renamed and why.
class VXRenameWndCtl : public QDialog {
  Q_OBJECT
 public:
  static const QString PathOptionKey;  // "DefaultRenamePathOptionKey"
  static const QString OutputPathKey;  // "DefaultRenameOutputPathKey"

  explicit VXRenameWndCtl(VXEditorHost *host, QWidget *parent = nullptr);
  ~VXRenameWndCtl() override;

  void flushWithAudioItem(const QMKAudioFilePtr &file);
  // True for an existing, writable folder; an empty path is false without alert.
  bool checkFolderAvalable(const QString &path, bool alert);
  void saveDefaultsInfo();
  bool isRenaming() const { return job_.isRunning(); }
  // The summary of the last run, as shown ("" when every file was renamed or unchanged).
  QString lastFailureSummary() const { return lastSummary_; }

  VXRenameViewCtl *viewCtl() const { return viewCtl_; }
  QButtonGroup *mtrixOutPath() const { return mtrixOutPath_; }
  QLineEdit *outputField() const { return lblOutput_; }
  QPushButton *browseButton() const { return btnBrowse_; }
  QCheckBox *applyAllChk() const { return chkApplyAll_; }
  QLabel *titleLabel() const { return lblTitle_; }
  QPushButton *prevButton() const { return btnPrev_; }
  QPushButton *nextButton() const { return btnNext_; }
  QString strCurOutPath() const { return strCurOutPath_; }

 public slots:
  void prevDown();
  void nextDown();
  void mtrixOutPathDown();
  void browseDown();
  void renameDown();
  void cancelDown();
  // Stops a running rename before its next file.
  void cancelRename() { job_.cancel(); }

 private:
  void setOutputEnabled(bool enabled);
  void renameFinished(const QList<VXRenameJob::Outcome> &outcomes);

  VXEditorHost *host_;
  VXRenameViewCtl *viewCtl_;
  QButtonGroup *mtrixOutPath_;
  QLineEdit *lblOutput_;
  QPushButton *btnBrowse_;
  QCheckBox *chkApplyAll_;
  QLabel *lblTitle_;
  QPushButton *btnPrev_;
  QPushButton *btnNext_;
  QString strCurOutPath_;
  QString lastSummary_;
  VXRenameJob job_;
};
