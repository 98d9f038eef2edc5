/*
 * Confirms a save in place or to a chosen folder as a window-modal dialog, then writes the files
 * on a worker thread. startWithItems records the files and either opens the dialog or calls
 * saveDown directly, and saveDown starts the worker and the host's progress sheet. The worker asks
 * about name conflicts with blocking main-thread calls and posts batches of Steps. applyStep hands
 * results to the files and progressSteps moves the sheet. canceledStep or summaryStep then ends
 * the run, clears the items and emits saveFinished. bSaveCanceled_ carries cancellation from the
 * buttons, the sheet's notification and the destructor.
 */
#include "library/VXConfirmExportWndCtl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

#include "compnents/Shared/GlobalFun.h"
#include "library/VXLibraryLog.h"
#include "library/VXLoadingWndCtl.h"
#include "library/VXSaveEngineHost.h"
#include "platform/Desktop.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "prefs/VXTrustedPathStore.h"
#include "tagmodel/QMKLegacyEncoding.h"
#include "tagmodel/QMKMp3TagSettings.h"

// User-defaults key under which the output folder text is kept between runs.
const QString VXConfirmExportWndCtl::DefaultPathKey = QStringLiteral("defaultPath12");

namespace {

// Caps the names listed per group, e.g. six lost files list four names and then an ellipsis line.
constexpr int kMaxListedNames = 4;
// About a frame: the progress sheet cannot show steps any faster.
constexpr qint64 kStepIntervalMs = 16;

// An empty list gives an empty string, so a summary can append every group unconditionally. The
// header is formatted with the full count, not with the number of names shown.
QString namesParagraph(const QString &header, const QStringList &names) {
  if (names.isEmpty()) return {};
  QString text = Localizer::format(header, qlonglong(names.size()));
  for (int i = 0; i < names.size() && i < kMaxListedNames; ++i)
    text += Localizer::format(QStringLiteral("%@\n"), names.at(i));
  if (names.size() > kMaxListedNames) text += QStringLiteral("\n...\n");
  return text;
}

// canonicalFilePath is empty for a path that does not exist, so such a pair is compared by
// absolute path instead. Otherwise symlinks and "." or ".." parts resolve to one name.
bool isSameFile(const QString &a, const QString &b) {
  const QString ca = QFileInfo(a).canonicalFilePath();
  const QString cb = QFileInfo(b).canonicalFilePath();
  if (ca.isEmpty() || cb.isEmpty())
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
  return ca == cb;
}

// Puts a copy of source in place of dest. The copy is made beside dest first, so a failed
// copy leaves dest as it was.
bool replaceWithCopy(const QString &source, const QString &dest) {
  const QString temp =
      GlobalFun::makeSureFullPathIdentical(dest + QStringLiteral(".qmk-part"), QString());
  // QFile::copy does not overwrite an existing file, and dest is not touched until the copy has
  // succeeded.
  if (!QFile::copy(source, temp)) return false;
  std::error_code ec;
  // std::filesystem::rename replaces an existing file at dest; the error_code overload reports
  // failure instead of throwing.
  std::filesystem::rename(QFile::encodeName(temp).toStdString(),
                          QFile::encodeName(dest).toStdString(), ec);
  // A failed rename leaves the partial copy behind unless it is removed here.
  if (ec) QFile::remove(temp);
  return !ec;
}

}  // namespace

VXConfirmExportWndCtl::VXConfirmExportWndCtl(VXSaveEngineHost *mainCtl, QWidget *parent)
    : QDialog(parent), mainCtl_(mainCtl) {
  setObjectName(QStringLiteral("VXConfirmExportWndCtl"));
  setWindowModality(Qt::WindowModal);
  buildUi();
  const QString stored = UserDefaults::standard().stringForKey(DefaultPathKey);
  // A stored folder replaces the field's text only when it is non-empty.
  if (!stored.isEmpty()) lblOutput_->setText(stored);
  strCurOutPath_ = lblOutput_->text();
  // buildUi has checked the in-place option, so this disables the folder controls and empties
  // strCurOutPath_ again.
  mtrixOutPathDown();
  // A cancel from the progress sheet reaches loadingPrgCanceled, which acts only while saving.
  NotificationCenter::defaultCenter().addObserver(
      this, VXLoadingPrgWndCanceledNotification,
      [this](const QString &, void *, const QVariantMap &) { loadingPrgCanceled(); });
}

VXConfirmExportWndCtl::~VXConfirmExportWndCtl() {
  // Steps the worker still posts must not reach a half-destroyed window or its host.
  destroying_ = true;
  // The worker checks this flag before each file and after each conflict question, so it stops at
  // the next check.
  bSaveCanceled_ = true;
  joinWorker();
  NotificationCenter::defaultCenter().removeObserver(this);
}

void VXConfirmExportWndCtl::joinWorker() {
  if (!worker_.joinable()) return;
  // The worker may be waiting for the main thread; keep serving it until it ends.
  while (!workerDone_) {
    // Events are served for up to 10 ms per round, so the worker's runAndWait calls and posted
    // steps can complete. The short sleep keeps the loop from spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  // workerDone_ is set only after the worker function returns, so this join returns at once.
  worker_.join();
}

void VXConfirmExportWndCtl::buildUi() {
  lblTopTip_ = new QLabel(this);
  QFont bold = lblTopTip_->font();
  bold.setBold(true);
  lblTopTip_->setFont(bold);
  // Plain text makes a file name containing markup show literally.
  lblTopTip_->setTextFormat(Qt::PlainText);

  mtrixOption_ = new QButtonGroup(this);
  auto *inPlace = new QRadioButton(Localizer::tr(QStringLiteral("SaveInPlaceOption")), this);
  auto *newPlace = new QRadioButton(Localizer::tr(QStringLiteral("SaveToNewPlaceOption")), this);
  // Id 0 is in place and id 1 is the new folder; the rest of the class tests checkedId() == 1.
  mtrixOption_->addButton(inPlace, 0);
  mtrixOption_->addButton(newPlace, 1);
  inPlace->setChecked(true);
  connect(mtrixOption_, &QButtonGroup::idClicked, this, &VXConfirmExportWndCtl::mtrixOutPathDown);

  lblOutput_ = new QLineEdit(this);
  btnBrowser_ = new QPushButton(Localizer::tr(QStringLiteral("Browse...")), this);
  // Browse and Cancel are not auto-default, so Enter in the dialog triggers Save.
  btnBrowser_->setAutoDefault(false);
  connect(btnBrowser_, &QPushButton::clicked, this, &VXConfirmExportWndCtl::browseDown);

  chkClear_ = new QCheckBox(Localizer::tr(QStringLiteral("ClearLibraryAfterSave")), this);
  btnCancel_ = new QPushButton(Localizer::tr(QStringLiteral("Cancel")), this);
  btnCancel_->setAutoDefault(false);
  btnSave_ = new QPushButton(Localizer::tr(QStringLiteral("Save")), this);
  btnSave_->setDefault(true);
  connect(btnCancel_, &QPushButton::clicked, this, &VXConfirmExportWndCtl::cancelDown);
  connect(btnSave_, &QPushButton::clicked, this, &VXConfirmExportWndCtl::saveDown);

  auto *outputRow = new QHBoxLayout;
  outputRow->addSpacing(20);
  outputRow->addWidget(lblOutput_, 1);
  outputRow->addWidget(btnBrowser_);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(chkClear_);
  buttons->addStretch();
  buttons->addWidget(btnCancel_);
  buttons->addWidget(btnSave_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblTopTip_);
  layout->addWidget(inPlace);
  layout->addWidget(newPlace);
  layout->addLayout(outputRow);
  layout->addLayout(buttons);
  setMinimumWidth(480);
}

QWidget *VXConfirmExportWndCtl::hostWindow() const {
  // Alerts use this when the dialog is hidden, as it is during a save. It is null without a
  // parent.
  return parentWidget() ? parentWidget()->window() : nullptr;
}

// --- starting and confirming ---

void VXConfirmExportWndCtl::startWithItems(const QList<QMKAudioFilePtr> &items, bool saveAll,
                                           bool saveAs) {
  // Ignored while a save runs or for an empty list.
  if (saving_ || items.isEmpty()) return;
  savingItmes_ = items;
  bSaveAll_ = saveAll;
  if (mainCtl_ && mainCtl_->isAnyApplyallSelected()) {
    // With an apply-all field selected every item counts as modified, e.g. 50 items with 3 edited
    // report 50.
    modifiedCount_ = items.size();
  } else {
    modifiedCount_ = 0;
    for (const QMKAudioFilePtr &file : items)
      if (file->status() == QMKAudioFile::Modified) ++modifiedCount_;
  }
  // The clear-library option exists only when saving the whole library, and it starts unchecked
  // each time.
  chkClear_->setVisible(saveAll);
  chkClear_->setChecked(false);
  if (saveAs) {
    lblTopTip_->setText(
        saveAll ? Localizer::trFormat(
                      QStringLiteral("Saving %ld file(s) in library (%ld files modified)"),
                      qlonglong(items.size()), modifiedCount_)
                : Localizer::format(QStringLiteral("Saving %@"), items.first()->fileName()));
    open();
  } else {
    // setChecked emits no click. It is saveDown's own mtrixOutPathDown call that empties the
    // output path, so the worker writes each file in place.
    mtrixOption_->button(0)->setChecked(true);
    saveDown();
  }
}

void VXConfirmExportWndCtl::saveDown() {
  if (saving_ || savingItmes_.isEmpty()) return;
  // Only the new-folder option checks the folder. A failing check returns before hide, so the
  // dialog stays open.
  if (mtrixOption_->checkedId() == 1 && !checkFolderAvalable(lblOutput_->text(), true)) return;
  hide();
  // Reads the field's current text into strCurOutPath_, or empties it for in-place.
  mtrixOutPathDown();
  saveDefaultsInfo();
  bSaveCanceled_ = false;
  if (!strCurOutPath_.isEmpty()) GlobalFun::MakeSureFolderExsist(strCurOutPath_);

  // A finished worker may not be joined yet, and assigning to a joinable std::thread would call
  // std::terminate.
  if (worker_.joinable()) joinWorker();
  saving_ = true;
  workerDone_ = false;
  worker_ = std::thread([this] {
    saveID3AttribInfoThread();
    workerDone_ = true;
  });
  // The progress sheet opens over the host window while the worker runs.
  if (mainCtl_ && mainCtl_->loadWndCtl())
    mainCtl_->loadWndCtl()->startLoading(Localizer::tr(QStringLiteral("SavingPrgTip")),
                                         hostWindow());
}

void VXConfirmExportWndCtl::cancelDown() {
  hide();
  bSaveCanceled_ = true;
  saveDefaultsInfo();
  // During a save the list stays set; canceledStep or summaryStep clears it when the worker ends.
  if (!saving_) savingItmes_.clear();
}

void VXConfirmExportWndCtl::reject() {
  // Escape and closing the window call reject, so they cancel and store the folder like the Cancel
  // button.
  cancelDown();
}

void VXConfirmExportWndCtl::loadingPrgCanceled() {
  // Ignored when no save runs; saveDown resets the flag anyway.
  if (saving_) bSaveCanceled_ = true;
}

void VXConfirmExportWndCtl::saveDefaultsInfo() {
  // Every change is written to disk on the main thread; an unchanged folder costs nothing.
  UserDefaults &defaults = UserDefaults::standard();
  const QString text = lblOutput_->text();
  // A key never written is stored on the first call even if the text matches what stringForKey
  // returns for it. After that, only a changed text is written.
  if (!defaults.objectForKey(DefaultPathKey).isValid() ||
      defaults.stringForKey(DefaultPathKey) != text)
    defaults.setString(text, DefaultPathKey);
}

// --- the output folder ---

void VXConfirmExportWndCtl::browseDown() {
  Prompter::Chooser chooser;
  chooser.canChooseFiles = false;
  chooser.canChooseDirectories = true;
  chooser.canCreateDirectories = true;
  chooser.directory = lblOutput_->text();
  // The chooser is parented to the dialog when it is shown, and to the host window otherwise.
  chooser.parent = isVisible() ? this : hostWindow();
  const QString folder = Prompter::shared().chooseFolder(chooser);
  // A cancelled chooser leaves the field as it was.
  if (folder.isEmpty()) return;
  // Created first: only an existing folder can be trusted.
  GlobalFun::MakeSureFolderExsist(folder);
  VXTrustedPathStore::sharedStore().addToBookmarkWithPath(folder);
  lblOutput_->setText(folder);
}

void VXConfirmExportWndCtl::mtrixOutPathDown() {
  const bool newPlace = mtrixOption_->checkedId() == 1;
  lblOutput_->setEnabled(newPlace);
  btnBrowser_->setEnabled(newPlace);
  if (!newPlace) {
    // An empty strCurOutPath_ makes the worker write each file at its own path.
    strCurOutPath_ = QString();
    return;
  }
  strCurOutPath_ = lblOutput_->text();
  // Picking the new-folder option with an empty field opens the chooser at once. The chosen folder
  // lands in the field and is read on the next call, e.g. in saveDown.
  if (strCurOutPath_.isEmpty()) checkFolderAvalable(strCurOutPath_, false);
}

bool VXConfirmExportWndCtl::checkFolderAvalable(const QString &path, bool alert) {
  Prompter &prompter = Prompter::shared();
  QWidget *parent = isVisible() ? this : hostWindow();
  // Returns true only for an existing, writable directory; every other path returns false and
  // keeps the dialog open.
  if (path.isEmpty()) {
    // Without alert the chooser opens directly. With alert, only OK (button 0) opens it.
    if (!alert) {
      browseDown();
    } else if (prompter.ask(
                   Localizer::tr(
                       QStringLiteral("You must specify an output path to Save to new place!")),
                   QString(),
                   {Localizer::tr(QStringLiteral("OK")), Localizer::tr(QStringLiteral("Cancel"))},
                   Prompter::Alert::Style::Warning, parent) == 0) {
      browseDown();
    }
    return false;
  }
  const QFileInfo info(path);
  // Only a folder can take the files; a regular file at that path counts as no folder.
  if (info.isDir()) {
    if (info.isWritable()) return true;
    // The authorize question shows only when strCurOutPath_ is not writable either. A folder
    // picked there is bookmarked, but the result stays false, so the user must press Save again.
    if (alert && !QFileInfo(strCurOutPath_).isWritable()) {
      Prompter::Alert question;
      question.style = Prompter::Alert::Style::Warning;
      question.title = QStringLiteral("Alert");
      question.messageText = Localizer::tr(QStringLiteral(
          "Permission denied to save files! Click Authorize to show the folder selection dialog "
          "and authorize the app writeable to the directory!"));
      question.buttons = {Localizer::tr(QStringLiteral("Authorize")),
                          Localizer::tr(QStringLiteral("Cancel"))};
      question.parent = parent;
      if (prompter.runAlert(question).button == 0) {
        Prompter::Chooser chooser;
        chooser.canChooseFiles = false;
        chooser.canChooseDirectories = true;
        chooser.allowsMultipleSelection = false;
        chooser.directory = strCurOutPath_;
        chooser.prompt = Localizer::tr(QStringLiteral("Authorize"));
        chooser.parent = parent;
        const QString folder = prompter.chooseFolder(chooser);
        if (!folder.isEmpty()) VXTrustedPathStore::sharedStore().addToBookmarkWithPath(folder);
      }
    }
    return false;
  }
  // This branch covers a path that does not exist as well as one naming a regular file; neither is
  // created here.
  if (alert) {
    Prompter::Alert message;
    message.style = Prompter::Alert::Style::Warning;
    message.messageText = Localizer::tr(QStringLiteral("NotWritablePath"));
    message.buttons = {Localizer::tr(QStringLiteral("OK"))};
    message.parent = parent;
    prompter.runAlert(message);
  }
  return false;
}

// --- the conflict question ---

void VXConfirmExportWndCtl::mainSelPopAlertWnd(const QVariantMap &tips) {
  Prompter::Alert alert;
  alert.style = Prompter::Alert::Style::Critical;
  alert.messageText = tips.value(QStringLiteral("stip")).toString();
  alert.informativeText = tips.value(QStringLiteral("gtip")).toString();
  alert.buttons = {Localizer::tr(QStringLiteral("Replace")), Localizer::tr(QStringLiteral("Stop")),
                   Localizer::tr(QStringLiteral("Keep Both Files"))};
  alert.checkBoxTitle = Localizer::tr(QStringLiteral("Apply all"));
  alert.parent = hostWindow();
  const Prompter::AlertResult result = Prompter::shared().runAlert(alert);
  // Button indexes map to answers: Replace 0 gives 1, Stop 1 gives 0 and Keep Both 2 gives -1. Any
  // other result gives -10, which the worker treats as no answer.
  static const int answers[] = {1, 0, -1};
  iAlertRetValue_ = result.button >= 0 && result.button < 3 ? answers[result.button] : -10;
  // A checked "Apply all" makes the worker reuse this answer for later conflicts.
  bApplyedAll_ = result.checkBoxChecked;
}

// --- the worker ---

void VXConfirmExportWndCtl::saveID3AttribInfoThread() {
  // Posted lambdas capture the QPointer, so a step that arrives after the dialog is deleted finds
  // it null.
  const QPointer<VXConfirmExportWndCtl> self(this);
  // These members are read once, so later changes on the main thread do not affect this run.
  const QList<QMKAudioFilePtr> items = savingItmes_;
  const QString outPath = strCurOutPath_;
  const bool saveAll = bSaveAll_;

  // The apply-to-all values and the list are the main thread's; fetch both there.
  QList<QMKAudioFilePtr> current;
  MainThread::runAndWait([&] {
    // When the dialog is being destroyed or has no host, current stays empty, and every auto track
    // number below comes out as 0.
    if (destroying_ || !mainCtl_) return;
    if (saveAll) mainCtl_->flushApplyAllAttrib();
    current = mainCtl_->filteredItems();
  });
  QHash<const QMKAudioFile *, int> positions;
  positions.reserve(current.size());
  // Maps each file in the filtered list to its 0-based row.
  for (int i = 0; i < current.size(); ++i) positions.insert(current.at(i).get(), i);

  // Only a save that is not of the whole library names its last item in the success message.
  const QMKAudioFilePtr lastFile = saveAll ? nullptr : items.last();
  // Reset on this thread and read by summaryStep, which is posted only after the loop.
  aryLostFiles_.clear();
  aryReadonlyFiles_.clear();
  aryFailedFiles_.clear();
  iCanceledNum_ = 0;
  iLosedFileNum_ = 0;
  bApplyedAll_ = false;
  int answered = 0;
  int saved = 0;
  // The answer "Apply all" repeats; a file without conflict in between does not change it.
  int conflictOption = KeepBoth;
  const QString encoding = QMKLegacyEncoding::current();
  const QString numberFormat = QMKMp3TagSettings::sharedSettings().getTrackNumFmt();

  // Steps go to the main thread a few per frame rather than one per file: every post wakes
  // the main thread, and thousands of files that need no writing would keep both threads
  // switching.
  QList<Step> pendingSteps;
  QElapsedTimer sinceSteps;
  sinceSteps.start();
  const int count = int(items.size());
  auto postSteps = [&] {
    if (pendingSteps.isEmpty()) return;
    // std::exchange moves the batch into the lambda and leaves pendingSteps empty for the next
    // files.
    MainThread::post([self, steps = std::exchange(pendingSteps, {}), count] {
      // The files take over what was written even when the window is going away.
      for (const Step &step : steps) applyStep(step);
      if (self && !self->destroying_) self->progressSteps(steps, count);
    });
    sinceSteps.restart();
  };

  // The steps of files already written are posted before canceledStep, so those files still take
  // over their results.
  auto cancelRun = [&] {
    postSteps();
    MainThread::post([self] {
      if (self && !self->destroying_) self->canceledStep();
    });
  };

  for (int index = 0; index < count; ++index) {
    const QMKAudioFilePtr &file = items.at(index);
    // Cancellation is checked before each file.
    if (bSaveCanceled_) return cancelRun();

    const QString path = file->filePath();
    const QFileInfo info(path);
    // Missing and read-only files get no step, so their status stays as it was. They are only
    // named in the summary.
    if (!info.exists()) {
      ++iLosedFileNum_;
      aryLostFiles_ << file->fileName();
      continue;
    }
    if (!info.isWritable()) {
      aryReadonlyFiles_ << file->fileName();
      continue;
    }

    // The main thread keeps showing the file while it is written: conversion, numbering and
    // the write's own changes (pictures rebound to the new file) happen on a copy, which the
    // file takes over in its progress step.
    const QMKAudioFilePtr saving = file->copyForSave();
    // Only a file with pending edits is written by its object; the others keep their values
    // as read, and a save of many untouched files costs next to nothing.
    const int status = saving->status();
    if (status == QMKAudioFile::Modified || status == QMKAudioFile::SaveFailed ||
        saving->encodingChanged())
      saving->convertToEncoding(encoding);

    if (saving->bTrackNumAuto()) {
      const QStringList parts = saving->track().split(QLatin1Char('/'));
      // Auto numbering uses the filtered-list row plus one and keeps any total, e.g. row 4 with
      // track "2/12" gives 5 in the number format, then "/12".
      QString track = Localizer::format(numberFormat, positions.value(file.get(), -1) + 1);
      if (parts.size() >= 2) track += Localizer::format(QStringLiteral("/%@"), parts.at(1));
      saving->setTrack(track);
    }

    QString dest = path;
    if (outPath.isEmpty()) {
      eumSaveOption_ = WriteAtDestination;
    } else {
      // In the output folder the file keeps its name; if nothing exists there yet, the copy goes
      // to a free path.
      dest = QDir(outPath).filePath(file->fileName());
      if (!QFileInfo::exists(dest)) {
        eumSaveOption_ = DestinationFree;
      } else if (bApplyedAll_) {
        eumSaveOption_ = conflictOption;
      } else {
        // -10 stands for no answer if the question is skipped or dismissed.
        iAlertRetValue_ = -10;
        const QVariantMap tips{
            {QStringLiteral("stip"),
             Localizer::trFormat(QStringLiteral("SingleReplaceTip"), file->fileName())},
            {QStringLiteral("gtip"), Localizer::tr(QStringLiteral("GeneralReplaceTip"))}};
        postSteps();  // the files before this one show before the question
        // Blocks this thread until the user answers on the main thread.
        MainThread::runAndWait([&] {
          if (!destroying_) mainSelPopAlertWnd(tips);
        });
        if (bSaveCanceled_) return cancelRun();
        if (iAlertRetValue_ == 0) {
          // This file and every one after it stay unsaved.
          iCanceledNum_ = count - index;
          break;
        }
        if (iAlertRetValue_ == -1) {
          conflictOption = KeepBoth;
          ++answered;
        } else if (iAlertRetValue_ == 1) {
          conflictOption = WriteAtDestination;
          ++answered;
        }
        // After a -10 answer the earlier option is used again.
        eumSaveOption_ = conflictOption;
      }
    }

    QString target = dest;
    // Keep Both and a free destination copy the source to a path from makeSureFullPathIdentical
    // with the source's suffix, and the tags are written on that copy.
    if (eumSaveOption_ == KeepBoth || eumSaveOption_ == DestinationFree) {
      target = GlobalFun::makeSureFullPathIdentical(dest, info.suffix());
      if (!QFile::copy(path, target)) {
        qCWarning(lcLibrary).noquote() << "Copy audio file to new path failed..." << path << target;
        // A failed copy is only logged. The file gets no step and is not listed as failed.
        continue;
      }
    } else if (!outPath.isEmpty() && !isSameFile(dest, path)) {
      // Replace: the file found in the output folder gives way to a copy of this one, so
      // its tags are not written over someone else's audio.
      if (!replaceWithCopy(path, dest)) {
        qCWarning(lcLibrary).noquote() << "Copy audio file to new path failed..." << path << dest;
        continue;
      }
    }

    // The hook runs on this worker thread, with the file the main thread shows and the path about
    // to be written.
    if (saveWillWriteHook) saveWillWriteHook(file, target);
    // A file whose last write failed still holds unsaved edits: try it again.
    if (saving->status() == QMKAudioFile::SaveFailed) saving->setEncodingChanged(true);
    QMKError error;
    const bool written = saving->saveNew(target, &error);
    // A write that returns false with no failure mark counts as neither saved nor failed.
    const bool failed = !written && (saving->status() == QMKAudioFile::SaveFailed ||
                                     error.code != 0 || !error.domain.isEmpty());
    if (written) ++saved;
    if (failed) {
      aryFailedFiles_ << file->fileName();
      qCDebug(lcLibrary).noquote()
          << QStringLiteral("Save failed: %1 (%2)").arg(target, error.domain);
    }

    // Every file that got this far gets a step, failed or not.
    pendingSteps.append({file, saving, failed, index});
    // Batches are posted about once per 16 ms at most.
    if (sinceSteps.elapsed() >= kStepIntervalMs) postSteps();
  }

  // The last batch goes out before the summary is posted.
  postSteps();
  savedCount_ = saved;
  MainThread::post([self, lastFile, items, saved] {
    if (self && !self->destroying_) self->summaryStep(lastFile, items, saved);
  });
}

void VXConfirmExportWndCtl::applyStep(const Step &step) {
  QMKAudioFile &file = *step.file;
  // Runs on the main thread for every step, whether or not the dialog still exists.
  if (!file.adoptSaved(*step.saved)) {
    // Edited while it was written: the newer values wait for the next save.
    file.setStatus(QMKAudioFile::Modified);
    return;
  }
  if (step.failed) {
    // Keep the edits pending and visible: the next save tries again, and quitting asks.
    file.setStatus(QMKAudioFile::SaveFailed);
    file.setEncodingChanged(true);
  } else {
    file.setStatus(QMKAudioFile::AsOnDisk);
    file.setEncodingChanged(false);
  }
}

void VXConfirmExportWndCtl::progressSteps(const QList<Step> &steps, int count) {
  if (!mainCtl_ || steps.isEmpty()) return;
  // The sheet shows the latest step; laying out each path of the batch would be wasted.
  const Step &last = steps.last();
  if (VXLoadingWndCtl *progress = mainCtl_->loadWndCtl())
    progress->updateProgress(last.file->filePath(), count > 0 ? double(last.index) / count : 0.0);
  // Each file in the batch refreshes the summary panel if that panel shows it.
  for (const Step &step : steps) mainCtl_->refreshSummaryIfShowing(step.file);
}

void VXConfirmExportWndCtl::canceledStep() {
  // A cancelled run shows no summary and does not open the output folder.
  if (mainCtl_ && mainCtl_->loadWndCtl()) mainCtl_->loadWndCtl()->endLoading();
  savingItmes_.clear();
  saving_ = false;
  emit saveFinished();
}

void VXConfirmExportWndCtl::summaryStep(const QMKAudioFilePtr &lastFile,
                                        const QList<QMKAudioFilePtr> &items, int saved) {
  if (mainCtl_ && mainCtl_->loadWndCtl()) mainCtl_->loadWndCtl()->endLoading();
  // A cancel that arrives after the last file also skips the message and the after-save work.
  if (!bSaveCanceled_) {
    const bool alert =
        !aryLostFiles_.isEmpty() || !aryReadonlyFiles_.isEmpty() || !aryFailedFiles_.isEmpty();
    QString message;
    // The single-file message is used only for a save that is not of the whole library and that
    // has no skipped or failed file.
    if (lastFile && !alert)
      message = Localizer::trFormat(QStringLiteral("SingleFileSaved"), lastFile->fileName());
    else
      // A single file that was skipped or failed must not be reported as saved.
      message = Localizer::trFormat(QStringLiteral("FileSaveDone"), saved);
    if (alert) message += readonlyFilesTip() + lostFilesTip() + failedFilesTip();
    if (iCanceledNum_ != 0)
      message += Localizer::trFormat(QStringLiteral("UserCanceledTip"), iCanceledNum_);
    // Problems show a blocking alert; a clean run only posts a bottom notification.
    if (alert) {
      Prompter::Alert summary;
      summary.style = Prompter::Alert::Style::Warning;
      summary.messageText = message;
      summary.buttons = {Localizer::tr(QStringLiteral("OK"))};
      summary.parent = hostWindow();
      Prompter::shared().runAlert(summary);
    } else if (mainCtl_) {
      mainCtl_->postBottomNotification(message);
    }
    // The library is cleared only when the option was shown, that is when saving all, and checked.
    if (mainCtl_) mainCtl_->doSomethingAfterSave(!chkClear_->isHidden() && chkClear_->isChecked());
  }
  // The folder opens only when an output path was set and not every item was cancelled, e.g. Stop
  // on the first of 5 files leaves it closed.
  if (!strCurOutPath_.isNull() && items.size() != iCanceledNum_)
    Desktop::shared().openURL(QUrl::fromLocalFile(strCurOutPath_));
  savingItmes_.clear();
  saving_ = false;
  emit saveFinished();
}

// Each tip is empty when its list is empty, so summaryStep can append all three.
QString VXConfirmExportWndCtl::lostFilesTip() const {
  return namesParagraph(Localizer::tr(QStringLiteral("\n%ld files lost,including:\n")),
                        aryLostFiles_);
}

QString VXConfirmExportWndCtl::readonlyFilesTip() const {
  return namesParagraph(
      Localizer::tr(QStringLiteral("\n\n%ld files are not writeable,including:\n")),
      aryReadonlyFiles_);
}

QString VXConfirmExportWndCtl::failedFilesTip() const {
  return namesParagraph(Localizer::tr(QStringLiteral("SaveFailedFilesTip")), aryFailedFiles_);
}
