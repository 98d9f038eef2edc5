/*
 * Runs find-and-replace over tag values of the selected file or of every file in the host's
 * filtered list. The scope combo sets whereType_ (0 for all tags, 1 for chosen tags) and
 * specifyTagsValue_, the value the tag chooser returns; findReplaceClicked combines them with the
 * texts and check boxes into VXFindReplace options. Input is checked before any file changes: an
 * empty search text or an invalid regular expression stops with a warning. Afterwards a refresh
 * notification re-shows the panes and the host reloads its library.
 */
#include "editing/VXFindAndReplaceWndCtl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/VXBaseTabItemViewCtl.h"
#include "editing/VXEditorHost.h"
#include "editing/VXTagsSelectorWndCtl.h"
#include "editing/engine/VXFindReplace.h"
#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "platform/Prompter.h"

VXFindAndReplaceWndCtl::VXFindAndReplaceWndCtl(VXEditorHost *host, QWidget *parent)
    : QDialog(parent), host_(host) {
  setWindowTitle(Localizer::tr(QStringLiteral("Find and Replace")));
  setWindowModality(Qt::WindowModal);
  lblFind_ = new QLineEdit(this);
  lblFind_->setObjectName(QStringLiteral("lblFind"));
  lblReplace_ = new QLineEdit(this);
  lblReplace_->setObjectName(QStringLiteral("lblReplace"));
  chkCaseInsensitive_ = new QCheckBox(Localizer::tr(QStringLiteral("Ignore case")), this);
  chkUseRegular_ = new QCheckBox(Localizer::tr(QStringLiteral("Regular expression")), this);
  chkApplyAll_ = new QCheckBox(Localizer::tr(QStringLiteral("Every file in the list")), this);
  pbtnWhere_ = new QComboBox(this);
  pbtnWhere_->addItem(QStringLiteral("All Tags(Including Custom Tags)"));
  pbtnWhere_->addItem(QStringLiteral("Specify Tags ..."));
  connect(pbtnWhere_, &QComboBox::activated, this, &VXFindAndReplaceWndCtl::pbtnWhereClicked);

  auto *buttons = new QDialogButtonBox(this);
  QPushButton *go =
      buttons->addButton(Localizer::tr(QStringLiteral("Replace")), QDialogButtonBox::AcceptRole);
  go->setObjectName(QStringLiteral("btnFindReplace"));
  go->setDefault(true);
  connect(go, &QPushButton::clicked, this, &VXFindAndReplaceWndCtl::findReplaceClicked);
  connect(buttons->addButton(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
          &VXFindAndReplaceWndCtl::cancelClicked);

  auto *form = new QFormLayout;
  form->addRow(Localizer::tr(QStringLiteral("Find:")), lblFind_);
  form->addRow(Localizer::tr(QStringLiteral("Replace with:")), lblReplace_);
  form->addRow(Localizer::tr(QStringLiteral("In:")), pbtnWhere_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(chkCaseInsensitive_);
  layout->addWidget(chkUseRegular_);
  layout->addWidget(chkApplyAll_);
  layout->addWidget(buttons);
}

QString VXFindAndReplaceWndCtl::getTitleWithTagsValue(quint32 value) {
  return VXFindReplace::getTitleWithTagsValue(value);
}

// Uses the texts and flags passed in but the scope currently chosen in the sheet, and returns the
// entries VXFindReplace reports as changed.
QMap<QString, QString> VXFindAndReplaceWndCtl::applyFindReplaceToFile(QMKAudioFile &file,
                                                                      bool caseInsensitive,
                                                                      bool userRegular,
                                                                      const QString &srcStr,
                                                                      const QString &destStr) {
  VXFindReplace::Options o;
  o.find = srcStr;
  o.replace = destStr;
  o.caseInsensitive = caseInsensitive;
  o.regex = userRegular;
  o.whereType = whereType_;
  o.specifyTagsValue = specifyTagsValue_;
  return VXFindReplace(o).applyFindReplaceToFile(file);
}

void VXFindAndReplaceWndCtl::findReplaceClicked() {
  const bool caseInsensitive = chkCaseInsensitive_->isChecked();
  const bool regex = chkUseRegular_->isChecked();
  // Checked before the options are built, so an empty search never reaches VXFindReplace.
  if (lblFind_->text().isEmpty()) {
    Prompter::shared().ask(QStringLiteral("The \"Find\" Field is required!"), QString(),
                           {QStringLiteral("OK")}, Prompter::Alert::Style::Warning, this);
    return;
  }
  VXFindReplace::Options o;
  o.find = lblFind_->text();
  o.replace = lblReplace_->text();
  o.caseInsensitive = caseInsensitive;
  o.regex = regex;
  o.whereType = whereType_;
  o.specifyTagsValue = specifyTagsValue_;
  // One replacer serves every file in the list, so the pattern is validated only once.
  const VXFindReplace replacer(o);
  QString problem;
  if (!replacer.isValid(&problem)) {
    // Saying nothing would read as "nothing matched".
    Prompter::shared().ask(Localizer::tr(QStringLiteral("The regular expression is not valid.")),
                           problem, {QStringLiteral("OK")}, Prompter::Alert::Style::Warning, this);
    return;
  }
  // The panes' unsaved edits go into their file first: the refresh below re-shows every
  // pane from its file, and whatever was typed must be there and searched too.
  if (host_) host_->serializeEditPanelToItem();
  QList<QMKAudioFilePtr> list;
  // With the box off, only the host's selected item is changed; no host or no selection leaves the
  // list empty, and the sheet still posts the refresh and closes.
  if (chkApplyAll_->isChecked()) {
    if (host_) list = host_->filteredItems();
  } else if (host_ && host_->selectedItem()) {
    list = {host_->selectedItem()};
  }
  for (const QMKAudioFilePtr &file : list)
    if (file) replacer.applyFindReplaceToFile(*file);
  NotificationCenter::defaultCenter().post(VXTagsEditorViewCtlRefreshViewNotification);
  if (host_) host_->reloadLibraryData();
  accept();
}

void VXFindAndReplaceWndCtl::cancelClicked() {
  reject();
}

void VXFindAndReplaceWndCtl::pbtnWhereClicked(int index) {
  // Index 0 means all tags and needs no chooser.
  if (index == 0) {
    whereType_ = 0;
    return;
  }
  whereType_ = 1;
  // Made on first use and reused afterwards; the sheet is its parent.
  if (!tagsSelector_) tagsSelector_ = new VXTagsSelectorWndCtl(this);
  // While the chooser is open whereType_ is already 1; the completion settles it. A nonzero choice
  // becomes the scope and renames the second entry to its title; zero falls back to all tags and
  // selects entry 0.
  tagsSelector_->beginWithCompletion([this](quint32 tags) {
    if (tags != 0) {
      whereType_ = 1;
      specifyTagsValue_ = tags;
      pbtnWhere_->setItemText(1, getTitleWithTagsValue(tags));
    } else {
      whereType_ = 0;
      pbtnWhere_->setCurrentIndex(0);
    }
  });
  tagsSelector_->exec();
}
