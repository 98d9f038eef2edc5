/*
 * A dialog showing one non-exclusive check box per find-and-replace group, two per grid row, with
 * each box's id set to its group's bit. beginWithCompletion stores a callback. Done passes it the
 * OR of the ticked bits, while Cancel, Esc or closing the window passes 0. finish empties the
 * callback before calling it, so each begin gets at most one answer.
 */
#include "editing/VXTagsSelectorWndCtl.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/engine/VXFindReplace.h"
#include "platform/Localizer.h"

VXTagsSelectorWndCtl::VXTagsSelectorWndCtl(QWidget *parent) : QDialog(parent) {
  setWindowTitle(Localizer::tr(QStringLiteral("Specify Tags")));
  mtrixTags_ = new QButtonGroup(this);
  mtrixTags_->setExclusive(false);
  auto *grid = new QGridLayout;
  int i = 0;
  for (const VXFindReplace::Group &g : VXFindReplace::groups()) {
    auto *box = new QCheckBox(Localizer::tr(g.title.chopped(1)), this);
    mtrixTags_->addButton(box, g.bit);
    // Two boxes per grid row: the fifth group (i = 4) goes to row 2, column 0.
    grid->addWidget(box, i / 2, i % 2);
    ++i;
  }
  auto *buttons = new QDialogButtonBox(this);
  connect(buttons->addButton(Localizer::tr(QStringLiteral("Done")), QDialogButtonBox::AcceptRole),
          &QPushButton::clicked, this, &VXTagsSelectorWndCtl::doneClicked);
  connect(buttons->addButton(QDialogButtonBox::Cancel), &QPushButton::clicked, this,
          &VXTagsSelectorWndCtl::cancelClicked);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);
}

void VXTagsSelectorWndCtl::beginWithCompletion(std::function<void(quint32)> completion) {
  completion_ = std::move(completion);
}

void VXTagsSelectorWndCtl::finish(quint32 tags) {
  // The callback is taken out and cleared before it is called, so a later reject or closeEvent
  // finds none and sends no second 0. A callback that calls beginWithCompletion again also keeps
  // its new callback.
  auto completion = std::move(completion_);
  completion_ = nullptr;
  hide();
  if (completion) completion(tags);
}

void VXTagsSelectorWndCtl::doneClicked() {
  quint32 tags = 0;
  for (QAbstractButton *b : mtrixTags_->buttons())
    if (b->isChecked()) tags |= 1u << (mtrixTags_->id(b) % 32);
  finish(tags);
  accept();
}

void VXTagsSelectorWndCtl::cancelClicked() {
  reject();
}

void VXTagsSelectorWndCtl::reject() {
  // Only a pending callback gets the 0, so a reject after Done adds nothing.
  if (completion_) finish(0);
  QDialog::reject();
}

void VXTagsSelectorWndCtl::closeEvent(QCloseEvent *event) {
  if (completion_) finish(0);
  QDialog::closeEvent(event);
}
