#pragma once

#include <QPoint>
#include <QWidget>

class VXSummaryViewController;

// The file-information window: a small tool window holding the summary pane, moved by
// dragging anywhere on its background.
class VXSummaryWndCtl : public QWidget {
  Q_OBJECT
 public:
  explicit VXSummaryWndCtl(QWidget *parent = nullptr);

  VXSummaryViewController *summaryViewCtl() const { return summaryViewCtl_; }

 protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

 private:
  VXSummaryViewController *summaryViewCtl_ = nullptr;
  QPoint dragOffset_;
};
