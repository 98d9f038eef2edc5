#pragma once

#include <QList>
#include <QMap>
#include <QTabWidget>

class QAction;
class QMenu;
class VXBaseTabItemViewCtl;

// The editing area of the main window: one tab per editor pane. Each pane has a fixed slot,
// so the tabs and the order in which the main window hands files to the panes stay the same
// whatever order the panes are added in. Adding a pane is one call:
//
//   editingArea()->addPane(VXEditingTabs::Slot::Artwork, pane, Localizer::tr("Artwork"));
//
// (MainWndController::addEditorPane does this and also hands the pane its host and file.)
// Tab indexes 0 to 3 are General, Additional, Advanced and Custom Tags; Artwork and Lyrics
// follow. A slot without a pane has no tab.
class VXEditingTabs : public QTabWidget {
  Q_OBJECT
 public:
  enum class Slot { General, Additional, Advanced, CustomTags, Artwork, Lyrics };

  explicit VXEditingTabs(QWidget *parent = nullptr);

  // Puts pane into its slot's tab (a pane already in the slot is replaced and deleted).
  void addPane(Slot slot, VXBaseTabItemViewCtl *pane, const QString &title);
  VXBaseTabItemViewCtl *pane(Slot slot) const { return panes_.value(slot); }
  // Tab index of a slot, or -1 when it has no pane.
  int indexOfSlot(Slot slot) const;
  void selectSlot(Slot slot);

  // Editor, artwork, lyrics, additional, advanced, custom tags: the order in which the
  // panes write into their file and are shown a new one.
  QList<VXBaseTabItemViewCtl *> panesInSerializeOrder() const;
  // Editor, artwork, additional, advanced, lyrics: the order their apply-to-all records
  // are written in (the custom tags pane comes separately, last).
  QList<VXBaseTabItemViewCtl *> applyAllPanes() const;

  // Items for the window's View menu: previous and next tab, then one item per tab with
  // Ctrl+1, Ctrl+2, ... kept in step with the tabs.
  void fillNavigationMenu(QMenu *menu);
  QAction *previousTabAction() const { return actPrevTab_; }
  QAction *nextTabAction() const { return actNextTab_; }
  // The item that selects tab `index` (Ctrl+index+1); null past the last tab.
  QAction *tabAction(int index) const { return tabActions_.value(index); }

 public slots:
  // The tab before (after) the current one; nothing at either end.
  void selectPreviousTab();
  void selectNextTab();
  // Out-of-range indexes are ignored.
  void selectTab(int index);

 private:
  void rebuildTabActions();

  QMap<Slot, VXBaseTabItemViewCtl *> panes_;
  QAction *actPrevTab_ = nullptr;
  QAction *actNextTab_ = nullptr;
  QMenu *navMenu_ = nullptr;
  QList<QAction *> tabActions_;
};
