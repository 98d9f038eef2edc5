/*
 * Base of the editing panes. It keeps the shown file behind a mutex, refreshes the pane whenever
 * the tags editor's refresh notification is posted, and shows the tip about saving with "Apply to
 * all" until the user turns it off. flushWithAudioItem only stores the file, and
 * serializeEditPanelToItem has each given pane write its edits into its file.
 */
#include "editing/VXBaseTabItemViewCtl.h"

#include <QAbstractButton>

#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"

const QString VXBaseTabItemViewCtl::ShowSaveAllTipKey = QStringLiteral("bShowSaveAllTip");

void VXBaseTabItemViewCtl::serializeEditPanelToItem(const QList<VXBaseTabItemViewCtl *> &panes) {
  // Null entries are skipped.
  for (VXBaseTabItemViewCtl *pane : panes)
    if (pane) pane->serializeToAudioItem();
}

VXBaseTabItemViewCtl::VXBaseTabItemViewCtl(QWidget *parent) : QWidget(parent) {
  // Removed in the destructor, so the notification never reaches a destroyed pane.
  NotificationCenter::defaultCenter().addObserver(
      this, VXTagsEditorViewCtlRefreshViewNotification,
      [this](const QString &, void *, const QVariantMap &) { refreshViewCtl(); });
}

VXBaseTabItemViewCtl::~VXBaseTabItemViewCtl() {
  NotificationCenter::defaultCenter().removeObserver(this);
}

QMKAudioFilePtr VXBaseTabItemViewCtl::audioFile() const {
  // A copy of the pointer is taken under the lock.
  QMutexLocker lock(&fileMutex_);
  return audioFile_;
}

void VXBaseTabItemViewCtl::flushWithAudioItem(const QMKAudioFilePtr &file) {
  QMutexLocker lock(&fileMutex_);
  audioFile_ = file;
}

void VXBaseTabItemViewCtl::saveAllChkDown(QAbstractButton *chk) {
  // Only a box that is now ticked brings up the tip.
  if (chk && chk->isChecked()) showSaveAllTip();
}

void VXBaseTabItemViewCtl::showSaveAllTip() {
  UserDefaults &defaults = UserDefaults::standard();
  // The tip shows when the key was never set or holds true.
  if (defaults.objectForKey(ShowSaveAllTipKey).isValid() && !defaults.boolForKey(ShowSaveAllTipKey))
    return;
  Prompter::Alert alert;
  alert.style = Prompter::Alert::Style::Informational;
  alert.messageText = QStringLiteral("Important!");
  alert.informativeText = Localizer::tr(QStringLiteral(
      "If you want to apply tag(s) to all files in the library.\n you should use the \"Save\" "
      "button on top bar to perform save all operation After you check the \"Apply to all\" "
      "check box."));
  alert.buttons = {Localizer::tr(QStringLiteral("OK"))};
  alert.checkBoxTitle = Localizer::tr(QStringLiteral("Do not show next time"));
  alert.parent = window();
  const Prompter::AlertResult result = Prompter::shared().runAlert(alert);
  // A ticked "do not show" box stores false, which the check above reads as "skip".
  defaults.setBool(!result.checkBoxChecked, ShowSaveAllTipKey);
  // Written out at once so the choice outlives the session.
  defaults.synchronize();
}
