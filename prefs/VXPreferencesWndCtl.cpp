/*
 * Builds a non-modal dialog with a list of pane titles beside a stacked widget of the panes, both
 * kept at the same index. selectPane is the one route for switching panes: it commits the pane
 * being left, records selected_, and moves both the stack and the list. done commits the current
 * pane before the dialog closes. selected_ starts at -1, so the first pane added is selected
 * without committing anything.
 */
#include "prefs/VXPreferencesWndCtl.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/Localizer.h"
#include "prefs/VXPreferencePane.h"

VXPreferencesWndCtl::VXPreferencesWndCtl(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("preferencesWindow"));
  setWindowTitle(Localizer::tr(QStringLiteral("Preferences")));
  setModal(false);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("preferencePaneList"));
  list_->setIconSize(QSize(24, 24));
  list_->setFixedWidth(170);
  stack_ = new QStackedWidget(this);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto *top = new QHBoxLayout;
  top->addWidget(list_);
  top->addWidget(stack_, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(buttons);
  connect(list_, &QListWidget::currentRowChanged, this, &VXPreferencesWndCtl::selectPane);
  resize(680, 460);
}

void VXPreferencesWndCtl::addPane(VXPreferencePane *pane) {
  // A null or already added pane is ignored, which keeps panes_, the stack and the list rows at
  // matching indexes.
  if (!pane || panes_.contains(pane)) return;
  panes_.append(pane);
  stack_->addWidget(pane);
  auto *item = new QListWidgetItem(QIcon::fromTheme(pane->iconName()), pane->paneLabel(), list_);
  item->setData(Qt::UserRole, pane->identifier());
  // Relabels the list row whenever a pane emits paneLabelChanged, so a title that follows a
  // setting stays current.
  connect(pane, &VXPreferencePane::paneLabelChanged, this,
          [item, pane] { item->setText(pane->paneLabel()); });
  if (selected_ < 0) selectPane(0);
}

VXPreferencePane *VXPreferencesWndCtl::paneWithIdentifier(const QString &identifier) const {
  for (VXPreferencePane *pane : panes_)
    if (pane->identifier() == identifier) return pane;
  return nullptr;
}

void VXPreferencesWndCtl::commitSelected() {
  if (selected_ >= 0 && selected_ < panes_.size()) panes_[selected_]->commitEditing();
}

void VXPreferencesWndCtl::selectPane(int index) {
  // Returning on the current index keeps a repeated selection from committing the same pane twice.
  if (index < 0 || index >= panes_.size() || index == selected_) return;
  commitSelected();
  selected_ = index;
  stack_->setCurrentIndex(index);
  if (list_->currentRow() != index) {
    // Blocking signals stops setCurrentRow from calling selectPane again through
    // currentRowChanged.
    const QSignalBlocker block(list_);
    list_->setCurrentRow(index);
  }
}

void VXPreferencesWndCtl::showWindow() {
  show();
  raise();
  activateWindow();
}

void VXPreferencesWndCtl::enterPreferenceWithType(int index) {
  showWindow();
  // When index is out of range or already selected, selectPane does nothing and the window stays
  // on its current pane.
  selectPane(index);
}

void VXPreferencesWndCtl::done(int result) {
  // The Close button, Esc and the window's close box all end here.
  commitSelected();
  QDialog::done(result);
}
