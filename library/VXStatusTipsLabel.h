#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class QLabel;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

// The main window's status line: a resting text, over which queued short messages are
// shown one after another, about four seconds each.
class VXStatusTipsLabel : public QWidget {
  Q_OBJECT
 public:
  explicit VXStatusTipsLabel(QWidget *parent = nullptr);

  void setStringValue(const QString &text);  // the resting text
  QString stringValue() const;
  // Queues a message; an empty text is ignored.
  void pushNotification(const QString &text);

  QString messageText() const;
  bool isPresenting() const { return presenting_; }
  QStringList aryTips() const { return aryTips_; }

 private:
  void present();
  void fade(double restingTo, double messageTo, int ms);

  QLabel *resting_;
  QLabel *message_;
  QGraphicsOpacityEffect *restingFx_;
  QGraphicsOpacityEffect *messageFx_;
  QPropertyAnimation *restingAnim_;
  QPropertyAnimation *messageAnim_;
  QTimer next_;
  QStringList aryTips_;
  bool presenting_ = false;
};
