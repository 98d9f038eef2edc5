/*
 * Sets up the library's row-selecting table view, with a child overlay on its viewport that stands
 * in for an empty table. refreshState decides whether the overlay, its tip text, its help button
 * and its outline show. It is called at construction and after every drag enter, drag leave and
 * drop, and resizeEvent keeps the overlay fitted. Keys and right clicks go to the std::function
 * hooks, and any of them may be unset.
 */
#include "library/MyTableView.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Localizer.h"

MyTableView::MyTableView(QWidget *parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAlternatingRowColors(true);
  setShowGrid(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setDragEnabled(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDragDropOverwriteMode(false);
  setDropIndicatorShown(true);
  setDefaultDropAction(Qt::MoveAction);
  // Fixed row heights keep a very long list cheap to lay out.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Row height is the font's line height plus 6 pixels, e.g. 16 + 6 = 22.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  verticalHeader()->hide();

  // The overlay is a child of the viewport, so it covers only the rows area and its geometry is in
  // viewport coordinates.
  overlay_ = new QWidget(viewport());
  overlay_->setObjectName(QStringLiteral("libraryDropOverlay"));
  overlay_->setAutoFillBackground(false);
  lblTip_ = new QLabel(Localizer::tr(QStringLiteral("library_drag_tip")), overlay_);
  lblTip_->setAlignment(Qt::AlignCenter);
  lblTip_->setWordWrap(true);
  QFont f = lblTip_->font();
  // The tip is drawn 1.3 times the label's normal size, e.g. 10 pt becomes 13 pt.
  f.setPointSizeF(f.pointSizeF() * 1.3);
  lblTip_->setFont(f);
  btnHelp_ = new QPushButton(Localizer::tr(QStringLiteral("Get online help")), overlay_);
  btnHelp_->setFlat(true);
  btnHelp_->setCursor(Qt::PointingHandCursor);
  // The lambda reads onHelp at click time, so the hook can be assigned after construction.
  connect(btnHelp_, &QPushButton::clicked, this, [this] {
    if (onHelp) onHelp();
  });
  auto *layout = new QVBoxLayout(overlay_);
  layout->addStretch();
  layout->addWidget(lblTip_);
  layout->addWidget(btnHelp_, 0, Qt::AlignHCenter);
  layout->addStretch();
  // At construction no model is set yet, so model() is null, the table counts as empty and the
  // overlay starts visible.
  refreshState(false);
}

bool MyTableView::isOverlayVisible() const {
  return !overlay_->isHidden();
}

void MyTableView::refreshState(bool highlight) {
  const bool empty = !model() || model()->rowCount() == 0;
  // An unset hasHiddenFiles hook counts as no hidden files, so the drag tip is shown rather than
  // the no-match tip.
  const bool noMatch = empty && hasHiddenFiles && hasHiddenFiles();
  // The outline only appears on an empty table; a drag over rows never highlights.
  highlighted_ = highlight && empty;
  lblTip_->setText(Localizer::tr(noMatch ? QStringLiteral("library_no_match_tip")
                                         : QStringLiteral("library_drag_tip")));
  overlay_->setVisible(empty);
  // With the no-match tip the help button is hidden, since adding files is not what the tip asks
  // for.
  btnHelp_->setVisible(empty && !noMatch);
  overlay_->setStyleSheet(
      highlighted_ ? QStringLiteral("#libraryDropOverlay { border: 2px dashed palette(highlight);"
                                    " border-radius: 8px; }")
                   : QString());
  // A hidden overlay is not placed; resizeEvent places it again while it is visible.
  if (empty) placeOverlay();
}

void MyTableView::placeOverlay() {
  // The overlay is inset 8 pixels from each viewport edge.
  overlay_->setGeometry(viewport()->rect().adjusted(8, 8, -8, -8));
  overlay_->raise();
}

QMenu *MyTableView::menuForRightClickAt(const QPoint &pos) {
  const QModelIndex index = indexAt(pos);
  // A right click below the last row gives no menu, so QTableView's own handling runs.
  if (!index.isValid()) return nullptr;
  // A click on a row outside the selection selects that row first. A click on a row that is
  // already selected leaves a multi-row selection in place, so the hook's menu acts on the rows
  // the user sees.
  if (!selectionModel()->isRowSelected(index.row(), QModelIndex())) selectRow(index.row());
  return menuForRightClick ? menuForRightClick() : nullptr;
}

void MyTableView::keyPressEvent(QKeyEvent *event) {
  // A key counts as plain only with none of these four modifiers, so Shift+Delete or Ctrl+Space
  // goes to QTableView's handling.
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier |
                                             Qt::MetaModifier | Qt::ShiftModifier));
  if (plain && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
    // The key is accepted even when the hook is unset, so Delete, Backspace and Space never reach
    // the base class.
    if (onDeleteKey) onDeleteKey();
    event->accept();
    return;
  }
  if (plain && event->key() == Qt::Key_Space) {
    if (onSpaceKey) onSpaceKey();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void MyTableView::contextMenuEvent(QContextMenuEvent *event) {
  // Events reach the view from its viewport, in viewport coordinates.
  QMenu *menu = menuForRightClickAt(event->pos());
  if (!menu) {
    QTableView::contextMenuEvent(event);
    return;
  }
  menu->exec(event->globalPos());
  event->accept();
}

void MyTableView::resizeEvent(QResizeEvent *event) {
  QTableView::resizeEvent(event);
  // Only a visible overlay needs refitting to the new viewport size.
  if (isOverlayVisible()) placeOverlay();
}

void MyTableView::dragEnterEvent(QDragEnterEvent *event) {
  QTableView::dragEnterEvent(event);
  // The base class decides whether the drag's data is acceptable; only an accepted drag outlines
  // the overlay.
  if (event->isAccepted()) refreshState(true);
}

void MyTableView::dragLeaveEvent(QDragLeaveEvent *event) {
  QTableView::dragLeaveEvent(event);
  refreshState(false);
}

void MyTableView::dropEvent(QDropEvent *event) {
  QTableView::dropEvent(event);
  // The base drop runs first, so refreshState sees the model after the drop; rows added by it hide
  // the overlay.
  refreshState(false);
}
