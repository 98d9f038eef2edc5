/*
 * Runs the rename window: a rename pane for the host's selected file, a choice between renaming in
 * place and moving into one folder, and navigation through the host's list. renameDown checks the
 * folder, stores the choices through cancelDown, builds every new name on the calling thread and
 * starts job_, which reports progress to the host and hands its outcomes to renameFinished.
 * renameFinished reloads the host, reports how many files were renamed, lists the failures in an
 * alert and opens the folder of the last renamed file. strCurOutPath_ holds the output folder only
 * while moving is chosen.
 */
#include "editing/VXRenameWndCtl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "compnents/Shared/DefaultSettings.h"
#include "compnents/Shared/GlobalFun.h"
#include "editing/VXEditingLog.h"
#include "editing/VXEditorHost.h"
#include "editing/VXRenameViewCtl.h"
#include "editing/engine/VXRenameNameBuilder.h"
#include "platform/Desktop.h"
#include "platform/FileNames.h"
#include "platform/Localizer.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"

const QString VXRenameWndCtl::PathOptionKey = QStringLiteral("DefaultRenamePathOptionKey");
const QString VXRenameWndCtl::OutputPathKey = QStringLiteral("DefaultRenameOutputPathKey");

namespace {

// A path counts only if it is an existing directory that the process may write to.
bool isWritableFolder(const QString &path) {
  const QFileInfo info(path);
  return info.isDir() && info.isWritable();
}

QString folderOf(const QString &path) {
  return QFileInfo(path).absolutePath();
}

}  // namespace

VXRenameWndCtl::VXRenameWndCtl(VXEditorHost *host, QWidget *parent) : QDialog(parent), host_(host) {
  setWindowTitle(Localizer::tr(QStringLiteral("Rename Files")));
  // Window-modal: it blocks only the window it belongs to.
  setWindowModality(Qt::WindowModal);

  lblTitle_ = new QLabel(this);
  lblTitle_->setObjectName(QStringLiteral("lblTitle"));
  viewCtl_ = new VXRenameViewCtl(this);
  // The pane reaches the host's files through the same host.
  viewCtl_->setMainCtl(host);

  auto *inPlace =
      new QRadioButton(Localizer::tr(QStringLiteral("Rename in each file's folder")), this);
  auto *toFolder = new QRadioButton(Localizer::tr(QStringLiteral("Move into the folder:")), this);
  mtrixOutPath_ = new QButtonGroup(this);
  // Id 0 renames in place and id 1 moves into the folder; PathOptionKey stores these ids.
  mtrixOutPath_->addButton(inPlace, 0);
  mtrixOutPath_->addButton(toFolder, 1);
  connect(mtrixOutPath_, &QButtonGroup::idClicked, this, &VXRenameWndCtl::mtrixOutPathDown);
  lblOutput_ = new QLineEdit(this);
  lblOutput_->setObjectName(QStringLiteral("lblOutput"));
  btnBrowse_ = new QPushButton(Localizer::tr(QStringLiteral("Browse...")), this);
  connect(btnBrowse_, &QPushButton::clicked, this, &VXRenameWndCtl::browseDown);
  chkApplyAll_ =
      new QCheckBox(Localizer::tr(QStringLiteral("Rename every file in the list")), this);

  btnPrev_ = new QPushButton(Localizer::tr(QStringLiteral("Previous")), this);
  btnNext_ = new QPushButton(Localizer::tr(QStringLiteral("Next")), this);
  connect(btnPrev_, &QPushButton::clicked, this, &VXRenameWndCtl::prevDown);
  connect(btnNext_, &QPushButton::clicked, this, &VXRenameWndCtl::nextDown);
  auto *buttons = new QDialogButtonBox(this);
  QPushButton *rename =
      buttons->addButton(Localizer::tr(QStringLiteral("Rename")), QDialogButtonBox::AcceptRole);
  rename->setObjectName(QStringLiteral("btnRename"));
  QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
  connect(rename, &QPushButton::clicked, this, &VXRenameWndCtl::renameDown);
  connect(cancel, &QPushButton::clicked, this, &VXRenameWndCtl::cancelDown);

  auto *outRow = new QHBoxLayout;
  outRow->addWidget(toFolder);
  outRow->addWidget(lblOutput_, 1);
  outRow->addWidget(btnBrowse_);
  auto *navRow = new QHBoxLayout;
  navRow->addWidget(btnPrev_);
  navRow->addWidget(btnNext_);
  navRow->addStretch(1);
  navRow->addWidget(buttons);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblTitle_);
  layout->addWidget(viewCtl_);
  layout->addWidget(inPlace);
  layout->addLayout(outRow);
  layout->addWidget(chkApplyAll_);
  layout->addLayout(navRow);

  // Load: the stored option and folder, or the default folder.
  UserDefaults &defaults = UserDefaults::standard();
  // Any stored value other than 0 reads as moving into the folder.
  const int option = defaults.integerForKey(PathOptionKey) == 0 ? 0 : 1;
  const QString stored = defaults.stringForKey(OutputPathKey);
  // A stored folder is kept only while it is still writable, checked without an alert; otherwise
  // the default folder from the registration table is shown.
  lblOutput_->setText(!stored.isEmpty() && checkFolderAvalable(stored, false)
                          ? stored
                          : DefaultSettings::registrationTable().value(OutputPathKey).toString());
  mtrixOutPath_->button(option)->setChecked(true);
  // Called before the override below, so strCurOutPath_ matches whichever option ends up in force.
  setOutputEnabled(option == 1);
  // In place is overridden for this window when the selected file's folder cannot be written; the
  // stored option stays as it was until saveDefaultsInfo runs.
  if (option == 0) {
    const QMKAudioFilePtr selected = host_ ? host_->selectedItem() : nullptr;
    if (selected && !isWritableFolder(folderOf(selected->filePath()))) {
      mtrixOutPath_->button(1)->setChecked(true);
      setOutputEnabled(true);
    }
  }
}

VXRenameWndCtl::~VXRenameWndCtl() = default;

void VXRenameWndCtl::setOutputEnabled(bool enabled) {
  lblOutput_->setEnabled(enabled);
  btnBrowse_->setEnabled(enabled);
  // Empty while renaming in place.
  strCurOutPath_ = enabled ? lblOutput_->text() : QString();
}

void VXRenameWndCtl::flushWithAudioItem(const QMKAudioFilePtr &file) {
  viewCtl_->flushWithAudioItem(file);
  lblTitle_->setText(file ? file->fileName() : QString());
  // Previous and Next are enabled only when the host's list holds more than one file.
  const bool several = host_ && host_->filteredItems().size() > 1;
  btnPrev_->setEnabled(several);
  btnNext_->setEnabled(several);
}

void VXRenameWndCtl::prevDown() {
  if (!host_) return;
  // The host moves its selection and the window follows the selected file; with none selected, it
  // stays on the old one.
  host_->previousDown();
  if (const QMKAudioFilePtr file = host_->selectedItem()) flushWithAudioItem(file);
}

void VXRenameWndCtl::nextDown() {
  if (!host_) return;
  host_->nextDown();
  if (const QMKAudioFilePtr file = host_->selectedItem()) flushWithAudioItem(file);
}

bool VXRenameWndCtl::checkFolderAvalable(const QString &path, bool alert) {
  // An empty path fails without an alert.
  if (path.isEmpty()) return false;
  if (isWritableFolder(path)) return true;
  if (alert) {
    Prompter::Alert a;
    a.title = Localizer::tr(QStringLiteral("NotWritablePath"));
    a.messageText = Localizer::tr(QStringLiteral("NotWritablePath"));
    a.buttons = {Localizer::tr(QStringLiteral("OK"))};
    a.parent = this;
    Prompter::shared().runAlert(a);
  }
  return false;
}

void VXRenameWndCtl::mtrixOutPathDown() {
  const int option = mtrixOutPath_->checkedId();
  setOutputEnabled(option == 1);
  // Only a switch to in place needs a check.
  if (option != 0) return;
  // A folder the user may not write to cannot take a renamed file: choose another one.
  const QMKAudioFilePtr file = viewCtl_->audioFile();
  // Example: the pane's file sits in a folder that cannot be written; choosing in place ticks
  // moving again and opens the folder chooser.
  if (file && !isWritableFolder(folderOf(file->filePath()))) {
    mtrixOutPath_->button(1)->setChecked(true);
    setOutputEnabled(true);
    browseDown();
  }
}

void VXRenameWndCtl::browseDown() {
  Prompter::Chooser chooser;
  chooser.title = Localizer::tr(QStringLiteral("Choose the folder to move the files into"));
  chooser.canChooseFiles = false;
  chooser.canChooseDirectories = true;
  chooser.directory = lblOutput_->text();
  chooser.parent = this;
  const QString folder = Prompter::shared().chooseFolder(chooser);
  // A cancelled choice or an unwritable folder leaves the field as it was; an unwritable folder
  // also brings an alert.
  if (folder.isEmpty() || !checkFolderAvalable(folder, true)) return;
  GlobalFun::MakeSureFolderExsist(folder);
  lblOutput_->setText(folder);
  strCurOutPath_ = folder;
}

void VXRenameWndCtl::saveDefaultsInfo() {
  UserDefaults &defaults = UserDefaults::standard();
  defaults.setInteger(mtrixOutPath_->checkedId() == 0 ? 0 : 1, PathOptionKey);
  // The folder text is stored even while in place, so it comes back when moving is chosen again.
  defaults.setString(lblOutput_->text(), OutputPathKey);
}

void VXRenameWndCtl::cancelDown() {
  // The choices are stored on cancel too.
  saveDefaultsInfo();
  reject();
}

void VXRenameWndCtl::renameDown() {
  // A click while a job is running is ignored.
  if (job_.isRunning()) return;
  QString root;
  if (mtrixOutPath_->checkedId() == 1) {
    // The product's own folder in the music folder is made on first use.
    const QString text = lblOutput_->text();
    // Only the default folder is created here, before the writability check, which a folder that
    // does not yet exist would fail.
    if (text == DefaultSettings::registrationTable().value(OutputPathKey).toString())
      GlobalFun::MakeSureFolderExsist(text);
    if (!checkFolderAvalable(text, true)) return;
    root = text;
  }
  const QString pattern = viewCtl_->tokenString();
  // An empty pattern stops here, with the window still open and nothing stored.
  if (pattern.isEmpty()) return;
  // From here on, the choices are stored and the window is rejected before the job starts.
  cancelDown();

  QList<QMKAudioFilePtr> list;
  // All of the host's filtered items when the box is ticked, otherwise only the pane's file; an
  // empty list ends the rename without a job.
  if (chkApplyAll_->isChecked() && host_)
    list = host_->filteredItems();
  else if (viewCtl_->audioFile())
    list = {viewCtl_->audioFile()};
  if (list.isEmpty()) return;

  // Names are built here, on the main thread, from the values as they are now.
  QList<VXRenameJob::Item> items;
  // Null entries are skipped.
  for (const QMKAudioFilePtr &file : list)
    if (file)
      items.append({file, VXRenameNameBuilder::buildStem(pattern, *file, viewCtl_->trackNumFmt())});
  lastSummary_.clear();
  if (host_) host_->startProgress(Localizer::tr(QStringLiteral("Renaming")));
  job_.start(
      items, root,
      [this](int done, int total, const QString &name) {
        if (host_)
          host_->updateProgress(Localizer::trFormat(QStringLiteral("Renaming %@"), name),
                                double(done) / total);
      },
      [this](const QList<VXRenameJob::Outcome> &outcomes) { renameFinished(outcomes); });
}

void VXRenameWndCtl::renameFinished(const QList<VXRenameJob::Outcome> &outcomes) {
  if (host_) {
    host_->endProgress();
    host_->reloadLibraryData();
    host_->flushEditPanelWithItem(host_->selectedItem());
  }
  int renamed = 0;
  QString lastFolder;
  QStringList failures;
  for (const VXRenameJob::Outcome &o : outcomes) {
    using S = VXRenameEngine::Status;
    // Unchanged outcomes count neither as renamed nor as failures.
    if (o.result.status == S::Renamed) {
      ++renamed;
      lastFolder = folderOf(o.result.newPath);
    } else if (o.result.status != S::Unchanged) {
      // Each failure line pairs the last path segment, as FileNames::shown gives it, with the
      // error.
      failures << QStringLiteral("%1: %2").arg(FileNames::shown(o.result.path.section(u'/', -1)),
                                               o.result.error);
    }
  }
  if (host_ && renamed > 0)
    host_->postBottomNotification(
        Localizer::trFormat(QStringLiteral("%ld file(s) renamed"), qlonglong(renamed)));
  if (!failures.isEmpty()) {
    // Example: 25 failures show the first 20 lines followed by "and 5 more".
    constexpr int kShown = 20;
    QStringList shown = failures.mid(0, kShown);
    if (failures.size() > kShown)
      shown << Localizer::trFormat(QStringLiteral("and %ld more"),
                                   qlonglong(failures.size() - kShown));
    lastSummary_ = shown.join(u'\n');
    Prompter::Alert a;
    a.title = QStringLiteral("Alert");
    a.messageText = Localizer::trFormat(QStringLiteral("%ld file(s) could not be renamed"),
                                        qlonglong(failures.size()));
    a.informativeText = lastSummary_;
    a.buttons = {Localizer::tr(QStringLiteral("OK"))};
    // The alert goes on the parent widget, since this window was already rejected in renameDown.
    a.parent = parentWidget();
    Prompter::shared().runAlert(a);
  }
  // Only the folder of the last renamed file is opened, and only when at least one file was
  // renamed.
  if (!lastFolder.isEmpty()) Desktop::shared().openURL(QUrl::fromLocalFile(lastFolder));
}
