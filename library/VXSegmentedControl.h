#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class QToolButton;

// A row of joined push segments; clicking one reports its index.
class VXSegmentedControl : public QWidget {
  Q_OBJECT
 public:
  explicit VXSegmentedControl(QWidget *parent = nullptr);

  int addSegment(const QIcon &icon, const QString &toolTip, const QString &text = {});
  int segmentCount() const { return int(buttons_.size()); }
  void setEnabled(bool enabled, int segment);
  bool isEnabledForSegment(int segment) const;
  QToolButton *button(int segment) const { return buttons_.value(segment); }
  // The segment last clicked, -1 before any click.
  int selectedSegment() const { return selected_; }
  // Same as a click on an enabled segment.
  void performClick(int segment);

 signals:
  void segmentClicked(int segment);

 private:
  QList<QToolButton *> buttons_;
  int selected_ = -1;
};
