#pragma once

#include <QDialog>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <thread>

#include "tagmodel/QMKAudioFile.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VXSaveEngineHost;

// The save engine: writes the tag values of audio-file objects back to disk. Save current
// and Save all write in place at once; Save as first shows this sheet, where the user may
// pick another folder. The writing runs on a worker thread with the shared progress sheet
// and ends with a summary on the status line, or in an alert when files were skipped.
class VXConfirmExportWndCtl : public QDialog {
  Q_OBJECT
 public:
  // User default: the last text of the output-folder field.
  static const QString DefaultPathKey;  // "defaultPath12"

  // How the current file is written.
  enum SaveOption { WriteAtDestination = 0, KeepBoth = 1, DestinationFree = 2 };

  VXConfirmExportWndCtl(VXSaveEngineHost *mainCtl, QWidget *parent = nullptr);
  ~VXConfirmExportWndCtl() override;

  // Starts a save of items; does nothing while a save runs or when items is empty.
  void startWithItems(const QList<QMKAudioFilePtr> &items, bool saveAll, bool saveAs);
  // Checks an output folder; true only for an existing, writable folder. With alert, says
  // what is wrong; an empty path opens the folder chooser.
  bool checkFolderAvalable(const QString &path, bool alert);
  // The report paragraphs of the summary; empty when there is nothing to report.
  QString lostFilesTip() const;
  QString readonlyFilesTip() const;
  QString failedFilesTip() const;
  void saveDefaultsInfo();
  // The conflict question (main thread): sets iAlertRetValue and bApplyedAll.
  void mainSelPopAlertWnd(const QVariantMap &tips);

  // --- state ---
  bool isSaving() const { return saving_; }
  std::atomic<bool> &bSaveCanceled() { return bSaveCanceled_; }
  bool bSaveAll() const { return bSaveAll_; }
  QString strCurOutPath() const { return strCurOutPath_; }
  qint64 modifiedCount() const { return modifiedCount_; }
  QList<QMKAudioFilePtr> savingItmes() const { return savingItmes_; }
  int iCanceledNum() const { return iCanceledNum_; }
  int iLosedFileNum() const { return iLosedFileNum_; }
  int savedCount() const { return savedCount_; }
  QStringList aryLostFiles() const { return aryLostFiles_; }
  QStringList aryReadonlyFiles() const { return aryReadonlyFiles_; }
  QStringList aryFailedFiles() const { return aryFailedFiles_; }
  int iAlertRetValue() const { return iAlertRetValue_; }
  bool bApplyedAll() const { return bApplyedAll_; }

  // --- sheet controls ---
  QButtonGroup *mtrixOption() const { return mtrixOption_; }
  QLineEdit *lblOutput() const { return lblOutput_; }
  QPushButton *btnBrowser() const { return btnBrowser_; }
  QLabel *lblTopTip() const { return lblTopTip_; }
  QPushButton *btnSave() const { return btnSave_; }
  QCheckBox *chkClear() const { return chkClear_; }

  // Called on the worker just before a file is written, with the path it is written to
  // (tests change the disk there).
  std::function<void(const QMKAudioFilePtr &file, const QString &target)> saveWillWriteHook;

 public slots:
  void saveDown();
  void cancelDown();
  void browseDown();
  void mtrixOutPathDown();
  // The progress sheet's Cancel: the worker stops before its next file.
  void loadingPrgCanceled();

 signals:
  // The save ended: after the summary, or after a cancelled run closed the progress sheet.
  void saveFinished();

 protected:
  void reject() override;  // Esc and the close button act as Cancel

 private:
  void buildUi();
  void saveID3AttribInfoThread();
  // A file the worker is done with, at its index in the save list. The worker converts,
  // numbers and writes a copy of the file (saved), so the library can go on showing the
  // file itself; the step brings the outcome back to it on the main thread.
  struct Step {
    QMKAudioFilePtr file;
    QMKAudioFilePtr saved;
    bool failed = false;
    int index = 0;
  };
  // Main-thread steps posted by the worker. Steps arrive in order, several at a time.
  void progressSteps(const QList<Step> &steps, int count);
  static void applyStep(const Step &step);
  void summaryStep(const QMKAudioFilePtr &lastFile, const QList<QMKAudioFilePtr> &items, int saved);
  void canceledStep();
  void joinWorker();
  QWidget *hostWindow() const;

  VXSaveEngineHost *mainCtl_;
  QList<QMKAudioFilePtr> savingItmes_;
  bool bSaveAll_ = false;
  std::atomic<bool> bSaveCanceled_{false};
  QString strCurOutPath_;  // null: save in place
  qint64 modifiedCount_ = 0;
  int eumSaveOption_ = WriteAtDestination;
  int iAlertRetValue_ = -10;
  bool bApplyedAll_ = false;
  int iCanceledNum_ = 0;
  int iLosedFileNum_ = 0;
  int savedCount_ = 0;
  QStringList aryLostFiles_;
  QStringList aryReadonlyFiles_;
  QStringList aryFailedFiles_;

  bool saving_ = false;
  bool destroying_ = false;
  std::thread worker_;
  std::atomic<bool> workerDone_{true};

  QButtonGroup *mtrixOption_ = nullptr;
  QLineEdit *lblOutput_ = nullptr;
  QPushButton *btnBrowser_ = nullptr;
  QLabel *lblTopTip_ = nullptr;
  QPushButton *btnSave_ = nullptr;
  QPushButton *btnCancel_ = nullptr;
  QCheckBox *chkClear_ = nullptr;
};
