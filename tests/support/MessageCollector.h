#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qmktest {

// Collects every log message that passes the logging rules while it lives, as
// "category: text" lines. The offscreen platform's remarks on window calls it ignores are
// left out: they are Qt's, not ours.
class MessageCollector {
 public:
  MessageCollector() {
    current() = &messages;
    previous_ = qInstallMessageHandler(collect);
  }
  ~MessageCollector() {
    qInstallMessageHandler(previous_);
    current() = nullptr;
  }
  MessageCollector(const MessageCollector &) = delete;
  MessageCollector &operator=(const MessageCollector &) = delete;

  QStringList messages;

 private:
  static QStringList *&current() {
    static QStringList *list = nullptr;
    return list;
  }
  static void collect(QtMsgType, const QMessageLogContext &context, const QString &text) {
    if (text.startsWith(QStringLiteral("This plugin does not support"))) return;
    if (current())
      current()->append(QString::fromUtf8(context.category ? context.category : "") +
                        QStringLiteral(": ") + text);
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace qmktest
