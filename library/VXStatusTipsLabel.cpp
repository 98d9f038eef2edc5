/*
 * Stacks a resting label and a message label in the same place and cross-fades between them by
 * animating their opacity effects. pushNotification queues texts in aryTips_, and present shows
 * the head of the queue and fades it in. When that fade-in ends, the message is removed from the
 * queue and next_ starts. When next_ fires, present shows the following message, or fades the
 * resting text back once the queue is empty.
 */
#include "library/VXStatusTipsLabel.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStackedLayout>

namespace {
constexpr int kFadeInMs = 400;
constexpr int kFadeOutMs = 1000;
constexpr int kShowMs = 4000;
}  // namespace

VXStatusTipsLabel::VXStatusTipsLabel(QWidget *parent) : QWidget(parent) {
  resting_ = new QLabel(this);
  message_ = new QLabel(this);
  for (QLabel *l : {resting_, message_}) {
    l->setAlignment(Qt::AlignCenter);
    l->setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy keeps a long text from widening the status line.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  QFont f = message_->font();
  f.setPointSize(14);
  message_->setFont(f);
  restingFx_ = new QGraphicsOpacityEffect(resting_);
  restingFx_->setOpacity(1.0);
  resting_->setGraphicsEffect(restingFx_);
  messageFx_ = new QGraphicsOpacityEffect(message_);
  // The message starts invisible and the resting text fully shown, so only the resting text is
  // seen at first.
  messageFx_->setOpacity(0.0);
  message_->setGraphicsEffect(messageFx_);
  restingAnim_ = new QPropertyAnimation(restingFx_, "opacity", this);
  messageAnim_ = new QPropertyAnimation(messageFx_, "opacity", this);
  auto *stack = new QStackedLayout(this);
  // StackAll keeps both labels visible at once, so opacity alone decides which one is seen.
  stack->setStackingMode(QStackedLayout::StackAll);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->addWidget(message_);
  stack->addWidget(resting_);

  next_.setSingleShot(true);
  connect(&next_, &QTimer::timeout, this, &VXStatusTipsLabel::present);
  // When the fade-in ends the message has been taken; the next one follows later.
  connect(messageAnim_, &QPropertyAnimation::finished, this, [this] {
    // finished also fires at the end of the fade-out, when presenting_ is false, so nothing is
    // removed from the queue then.
    if (!presenting_ || aryTips_.isEmpty()) return;
    aryTips_.removeFirst();
    next_.start(kShowMs);
  });
}

void VXStatusTipsLabel::setStringValue(const QString &text) {
  resting_->setText(text);
}
QString VXStatusTipsLabel::stringValue() const {
  return resting_->text();
}
QString VXStatusTipsLabel::messageText() const {
  return message_->text();
}

void VXStatusTipsLabel::pushNotification(const QString &text) {
  if (text.isEmpty()) return;
  aryTips_.append(text);
  // A message already showing keeps its time; the new one waits its turn.
  if (!presenting_) present();
}

void VXStatusTipsLabel::present() {
  next_.stop();
  if (aryTips_.isEmpty()) {
    presenting_ = false;
    fade(1.0, 0.0, kFadeOutMs);
    return;
  }
  message_->setText(aryTips_.first());
  presenting_ = true;
  fade(0.0, 1.0, kFadeInMs);
}

void VXStatusTipsLabel::fade(double restingTo, double messageTo, int ms) {
  restingAnim_->stop();
  messageAnim_->stop();
  restingAnim_->setDuration(ms);
  // Each animation starts from the current opacity, so a fade that interrupts another goes on from
  // where it stood instead of jumping.
  restingAnim_->setStartValue(restingFx_->opacity());
  restingAnim_->setEndValue(restingTo);
  messageAnim_->setDuration(ms);
  messageAnim_->setStartValue(messageFx_->opacity());
  messageAnim_->setEndValue(messageTo);
  restingAnim_->start();
  messageAnim_->start();
}
