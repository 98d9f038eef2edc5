/*
 * Builds a row of tool buttons kept in buttons_ in the order they were added, so a button's
 * position in that list is its segment number. Every click goes through performClick, which
 * ignores disabled segments, records the selection and emits segmentClicked.
 */
#include "library/VXSegmentedControl.h"

#include <QHBoxLayout>
#include <QToolButton>

VXSegmentedControl::VXSegmentedControl(QWidget *parent) : QWidget(parent) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  // The trailing stretch packs the buttons to the left; addSegment inserts each new button just
  // before it.
  layout->addStretch();
}

int VXSegmentedControl::addSegment(const QIcon &icon, const QString &toolTip, const QString &text) {
  auto *button = new QToolButton(this);
  button->setIcon(icon);
  button->setToolTip(toolTip);
  button->setAccessibleName(toolTip);
  if (!text.isEmpty()) button->setText(text);
  button->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
  button->setAutoRaise(true);
  // Taken before append, so the first segment is 0; the click handler keeps this index by value.
  const int index = int(buttons_.size());
  buttons_.append(button);
  auto *layout = static_cast<QHBoxLayout *>(this->layout());
  layout->insertWidget(layout->count() - 1, button);
  connect(button, &QToolButton::clicked, this, [this, index] { performClick(index); });
  return index;
}

void VXSegmentedControl::setEnabled(bool enabled, int segment) {
  // value gives null for an index out of range, so an unknown segment is ignored.
  if (QToolButton *b = buttons_.value(segment)) b->setEnabled(enabled);
}

bool VXSegmentedControl::isEnabledForSegment(int segment) const {
  QToolButton *b = buttons_.value(segment);
  return b && b->isEnabled();
}

void VXSegmentedControl::performClick(int segment) {
  if (!isEnabledForSegment(segment)) return;
  selected_ = segment;
  emit segmentClicked(segment);
}
