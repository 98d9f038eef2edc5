#pragma once

#include <QTableView>
#include <functional>

class QLabel;
class QMenu;
class QPushButton;

// The library table: reports Delete and Space to its reload delegate, selects a row before
// showing the row menu, and shows an overlay with a drop tip while it has no rows.
class MyTableView : public QTableView {
  Q_OBJECT
 public:
  explicit MyTableView(QWidget *parent = nullptr);

  // The reload delegate's hooks.
  std::function<void()> onDeleteKey;
  std::function<void()> onSpaceKey;
  std::function<QMenu *()> menuForRightClick;
  std::function<void()> onHelp;
  // True when the library holds files the current search hides: the overlay then says that
  // nothing matches instead of inviting the user to add files.
  std::function<bool()> hasHiddenFiles;

  // Shows the overlay while there are no rows; highlighted during a drag.
  void refreshState(bool highlight);
  bool isOverlayVisible() const;
  bool isOverlayHighlighted() const { return highlighted_; }
  QPushButton *helpButton() const { return btnHelp_; }
  QLabel *dropTipLabel() const { return lblTip_; }

  // The menu a right click at pos (viewport coordinates) shows, after fixing the selection.
  QMenu *menuForRightClickAt(const QPoint &pos);

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  void placeOverlay();
  QWidget *overlay_;
  QLabel *lblTip_;
  QPushButton *btnHelp_;
  bool highlighted_ = false;
};
