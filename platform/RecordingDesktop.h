#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include "platform/Desktop.h"

// A desktop for tests: records each request and answers with a chosen result.
class RecordingDesktop : public Desktop {
 public:
  enum class Action { OpenURL, RevealFile, PreviewFile };
  struct Call {
    Action action;
    QString target;  // the URL as text, or the path
  };

  bool openURL(const QUrl &url) override;
  bool revealFile(const QString &path) override;
  bool previewFile(const QString &path) override;

  QList<Call> calls() const;
  // Targets of the calls of one kind, in order.
  QStringList targets(Action action) const;
  void setResult(bool result);
  void clear();

 private:
  bool record(Action action, const QString &target);

  mutable QMutex mutex_;
  QList<Call> calls_;
  bool result_ = true;
};
