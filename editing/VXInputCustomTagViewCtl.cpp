/*
 * Lets the user type a custom tag's key and value and, for MP3 files, choose whether the value is
 * plain text or a web link, then hands the result to a delegate. setTagKey fills the fields and
 * enables the type choice according to the delegate's current file. Done checks the key against
 * VXCustomTagKeyRules for that file before passing key, value and type index on. Cancel, Escape
 * and closing the window all go to the delegate's inputDidCancel.
 */
#include "editing/VXInputCustomTagViewCtl.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/VXCustomTagKeyRules.h"
#include "platform/Desktop.h"
#include "platform/Localizer.h"
#include "platform/Prompter.h"

VXInputCustomTagViewCtl::VXInputCustomTagViewCtl(VXInputCustomTagDelegate *delegate,
                                                 QWidget *parent)
    : QDialog(parent, Qt::Tool), delegate_(delegate) {
  setWindowTitle(Localizer::tr(QStringLiteral("Custom Tag")));
  setObjectName(QStringLiteral("inputCustomTag"));
  lblTagKey_ = new QLineEdit(this);
  lblTagKey_->setObjectName(QStringLiteral("lblTagKey"));
  txtViewValue_ = new QPlainTextEdit(this);
  txtViewValue_->setObjectName(QStringLiteral("txtViewValue"));
  // Tab moves focus onward instead of entering a tab in the value.
  txtViewValue_->setTabChangesFocus(true);
  // Room for about four lines of value text.
  txtViewValue_->setMinimumHeight(txtViewValue_->fontMetrics().lineSpacing() * 4);
  pbtnType_ = new QComboBox(this);
  pbtnType_->addItem(Localizer::tr(QStringLiteral("Normal Text")));
  pbtnType_->addItem(Localizer::tr(QStringLiteral("Web Url")));

  auto *form = new QFormLayout;
  form->addRow(Localizer::tr(QStringLiteral("Tag Key")), lblTagKey_);
  form->addRow(Localizer::tr(QStringLiteral("Value")), txtViewValue_);
  form->addRow(Localizer::tr(QStringLiteral("Type")), pbtnType_);

  auto *buttons = new QDialogButtonBox(this);
  btnDone_ =
      buttons->addButton(Localizer::tr(QStringLiteral("Done")), QDialogButtonBox::AcceptRole);
  btnDone_->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel);
  buttons->addButton(QDialogButtonBox::Help);
  connect(buttons, &QDialogButtonBox::accepted, this, &VXInputCustomTagViewCtl::doneClicked);
  connect(buttons, &QDialogButtonBox::rejected, this, &VXInputCustomTagViewCtl::cancelClicked);
  connect(buttons, &QDialogButtonBox::helpRequested, this, &VXInputCustomTagViewCtl::helpClicked);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  resize(360, sizeHint().height());
}

QUrl VXInputCustomTagViewCtl::helpURL() {
  return QUrl(QStringLiteral("https://quillmark.example/help/custom-tags"));
}

bool VXInputCustomTagViewCtl::isMP3File() const {
  const QMKAudioFilePtr file = delegate_ ? delegate_->inputCustomTagCtlCurrentAudioFile() : nullptr;
  return file && VXCustomTagKeyRules::isMP3File(*file);
}

void VXInputCustomTagViewCtl::setTagKey(const QString &key, const QString &value) {
  lblTagKey_->setText(key);
  txtViewValue_->setPlainText(value);
  // Only MP3 files offer the type choice; for others it is disabled and forced back to index 0,
  // Normal Text.
  const bool webLinks = isMP3File();
  pbtnType_->setEnabled(webLinks);
  if (!webLinks) pbtnType_->setCurrentIndex(0);
}

void VXInputCustomTagViewCtl::setTagType(int index) {
  // An out-of-range index leaves the current choice as it is.
  if (index >= 0 && index < pbtnType_->count()) pbtnType_->setCurrentIndex(index);
}

void VXInputCustomTagViewCtl::setTagKeyEditable(bool editable) {
  lblTagKey_->setReadOnly(!editable);
}

void VXInputCustomTagViewCtl::doneClicked() {
  const QMKAudioFilePtr file = delegate_ ? delegate_->inputCustomTagCtlCurrentAudioFile() : nullptr;
  // Without a current file there is nothing to check the key against, so Done does nothing.
  if (!file) return;
  const QString key = lblTagKey_->text();
  const VXCustomTagKeyRules::Result verdict = VXCustomTagKeyRules::check(*file, key);
  // Any verdict other than Accepted shows the rule's message, returns focus to the key and keeps
  // the sheet open.
  if (verdict.verdict != VXCustomTagKeyRules::Verdict::Accepted) {
    Prompter::Alert alert;
    alert.style = Prompter::Alert::Style::Warning;
    alert.messageText = verdict.message;
    alert.buttons = {Localizer::tr(QStringLiteral("OK"))};
    alert.parent = this;
    Prompter::shared().runAlert(alert);
    lblTagKey_->setFocus();
    return;
  }
  // The type index is 0 for Normal Text and 1 for Web Url, in the combo's order.
  delegate_->inputCtlDidFinish(key, txtViewValue_->toPlainText(), pbtnType_->currentIndex());
}

void VXInputCustomTagViewCtl::cancelClicked() {
  if (delegate_) delegate_->inputDidCancel();
}

void VXInputCustomTagViewCtl::reject() {
  // Replaces QDialog::reject, so the sheet is not hidden here; the delegate's cancel handling
  // decides what follows.
  cancelClicked();
}

void VXInputCustomTagViewCtl::helpClicked() {
  Desktop::shared().openURL(helpURL());
}
