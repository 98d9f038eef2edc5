/*
 * Hosts the summary pane edge to edge in a Qt::Tool window, and lets a left-button drag anywhere
 * on its background move the window.
 */
#include "library/VXSummaryWndCtl.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "library/VXSummaryViewController.h"
#include "platform/Localizer.h"

VXSummaryWndCtl::VXSummaryWndCtl(QWidget *parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle(Localizer::tr(QStringLiteral("File Information")));
  summaryViewCtl_ = new VXSummaryViewController(this);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(summaryViewCtl_);
  resize(460, 360);
}

// A press at global (500,300) with the frame at (400,250) stores (100,50); a move to (520,310)
// then places the frame at (420,260).
void VXSummaryWndCtl::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton)
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  QWidget::mousePressEvent(event);
}

void VXSummaryWndCtl::mouseMoveEvent(QMouseEvent *event) {
  if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset_);
  QWidget::mouseMoveEvent(event);
}
