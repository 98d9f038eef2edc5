/*
 * Keeps a map from slot to pane and mirrors it in the tab bar. addPane inserts each pane at its
 * slot's position among the filled slots, and every add rebuilds the per-tab actions. The previous
 * and next actions are created once. The per-tab actions are recreated on each rebuild and are
 * also added to the navigation menu once one has been given.
 */
#include "library/VXEditingTabs.h"

#include <QAction>
#include <QMenu>

#include "editing/VXBaseTabItemViewCtl.h"
#include "platform/Localizer.h"

VXEditingTabs::VXEditingTabs(QWidget *parent) : QTabWidget(parent) {
  setObjectName(QStringLiteral("editingArea"));
  setDocumentMode(true);
  // The actions live on the tab widget, so their shortcuts work in the whole window even
  // before a menu shows them.
  actPrevTab_ = new QAction(Localizer::tr(QStringLiteral("Previous Tab")), this);
  actPrevTab_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_PageUp), QKeySequence::PreviousChild});
  connect(actPrevTab_, &QAction::triggered, this, &VXEditingTabs::selectPreviousTab);
  actNextTab_ = new QAction(Localizer::tr(QStringLiteral("Next Tab")), this);
  actNextTab_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence::NextChild});
  connect(actNextTab_, &QAction::triggered, this, &VXEditingTabs::selectNextTab);
  // With window context and the widget as owner, both shortcuts fire anywhere in the window
  // without any menu holding them.
  for (QAction *a : {actPrevTab_, actNextTab_}) {
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
}

void VXEditingTabs::addPane(Slot slot, VXBaseTabItemViewCtl *pane, const QString &title) {
  if (!pane) return;
  if (VXBaseTabItemViewCtl *old = panes_.value(slot)) {
    removeTab(indexOf(old));
    // The old pane is taken out of the tab bar at once, but deleteLater defers its deletion to the
    // event loop.
    old->deleteLater();
  }
  panes_.insert(slot, pane);
  // Tabs follow the slot order: count the filled slots before this one.
  int index = 0;
  // QMap iterates in key order, and the Slot enum order is the tab order. For example, with
  // General and Lyrics filled, adding Artwork counts only General, so Artwork gets index 1, before
  // Lyrics.
  for (auto it = panes_.cbegin(); it != panes_.cend() && it.key() < slot; ++it) ++index;
  insertTab(index, pane, title);
  // An existing object name is kept; only an unnamed pane takes the title as its name.
  pane->setObjectName(pane->objectName().isEmpty() ? title : pane->objectName());
  rebuildTabActions();
}

int VXEditingTabs::indexOfSlot(Slot slot) const {
  VXBaseTabItemViewCtl *p = panes_.value(slot);
  return p ? indexOf(p) : -1;
}

void VXEditingTabs::selectSlot(Slot slot) {
  selectTab(indexOfSlot(slot));
}

QList<VXBaseTabItemViewCtl *> VXEditingTabs::panesInSerializeOrder() const {
  QList<VXBaseTabItemViewCtl *> out;
  // This fixed order is independent of the tab order and of the order in which panes were added.
  for (Slot s : {Slot::General, Slot::Artwork, Slot::Lyrics, Slot::Additional, Slot::Advanced,
                 Slot::CustomTags})
    if (VXBaseTabItemViewCtl *p = panes_.value(s)) out << p;
  return out;
}

QList<VXBaseTabItemViewCtl *> VXEditingTabs::applyAllPanes() const {
  QList<VXBaseTabItemViewCtl *> out;
  for (Slot s : {Slot::General, Slot::Artwork, Slot::Additional, Slot::Advanced, Slot::Lyrics})
    if (VXBaseTabItemViewCtl *p = panes_.value(s)) out << p;
  return out;
}

void VXEditingTabs::selectPreviousTab() {
  if (currentIndex() > 0) setCurrentIndex(currentIndex() - 1);
}

void VXEditingTabs::selectNextTab() {
  if (currentIndex() + 1 < count()) setCurrentIndex(currentIndex() + 1);
}

void VXEditingTabs::selectTab(int index) {
  if (index >= 0 && index < count()) setCurrentIndex(index);
}

void VXEditingTabs::fillNavigationMenu(QMenu *menu) {
  navMenu_ = menu;
  menu->addAction(actPrevTab_);
  menu->addAction(actNextTab_);
  menu->addSeparator();
  rebuildTabActions();
}

void VXEditingTabs::rebuildTabActions() {
  // Deleting a QAction also removes it from the widget and the menu it was added to, so no stale
  // items remain.
  qDeleteAll(tabActions_);
  tabActions_.clear();
  for (int i = 0; i < count(); ++i) {
    auto *a = new QAction(tabText(i), this);
    a->setShortcutContext(Qt::WindowShortcut);
    // Only the first nine tabs get Ctrl+1 to Ctrl+9 (i = 0 gives Ctrl+1); later tabs get an action
    // with no shortcut.
    if (i < 9) a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
    // i is captured by value, which stays correct only because every addPane rebuilds these
    // actions.
    connect(a, &QAction::triggered, this, [this, i] { selectTab(i); });
    addAction(a);
    // Before fillNavigationMenu runs, navMenu_ is null and the actions live on the widget only.
    if (navMenu_) navMenu_->addAction(a);
    tabActions_ << a;
  }
}
