/*
 * Sets up a movable, clickable horizontal header and sends its context menu through an optional
 * provider. When there is no provider, or the provider returns no menu, Qt's default header
 * handling runs.
 */
#include "library/MyTableHeaderView.h"

#include <QContextMenuEvent>
#include <QMenu>

MyTableHeaderView::MyTableHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsMovable(true);
  setSectionsClickable(true);
  setHighlightSections(false);
  setSectionResizeMode(QHeaderView::Interactive);
  setStretchLastSection(false);
  setMinimumSectionSize(16);
  setMaximumSectionSize(1000);
  setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QMenu *MyTableHeaderView::menuForClickAt(int x) {
  if (!menuProvider_) return nullptr;
  const int logical = logicalIndexAt(x);
  // A click past the last section gives logicalIndexAt -1, which is passed on as -1. Otherwise the
  // logical column becomes its display position, so a moved column reports where it is shown.
  return menuProvider_(this, logical < 0 ? -1 : visualIndex(logical));
}

void MyTableHeaderView::contextMenuEvent(QContextMenuEvent *event) {
  QMenu *menu = menuForClickAt(event->pos().x());
  if (!menu) {
    QHeaderView::contextMenuEvent(event);
    return;
  }
  menu->exec(event->globalPos());
  event->accept();
}
