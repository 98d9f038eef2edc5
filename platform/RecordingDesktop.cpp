/*
 * Every desktop request goes through record(), which appends the action and its target under the
 * mutex and returns the current result, so a test reads the calls back in order and makes all
 * requests succeed or fail together.
 */
#include "platform/RecordingDesktop.h"

#include <QStringList>

bool RecordingDesktop::openURL(const QUrl &url) {
  return record(Action::OpenURL, url.toString());
}

bool RecordingDesktop::revealFile(const QString &path) {
  return record(Action::RevealFile, path);
}

bool RecordingDesktop::previewFile(const QString &path) {
  return record(Action::PreviewFile, path);
}

QList<RecordingDesktop::Call> RecordingDesktop::calls() const {
  QMutexLocker lock(&mutex_);
  return calls_;
}

QStringList RecordingDesktop::targets(Action action) const {
  QMutexLocker lock(&mutex_);
  QStringList out;
  for (const Call &c : calls_)
    if (c.action == action) out << c.target;
  return out;
}

void RecordingDesktop::setResult(bool result) {
  QMutexLocker lock(&mutex_);
  result_ = result;
}

// Leaves the chosen result as it is.
void RecordingDesktop::clear() {
  QMutexLocker lock(&mutex_);
  calls_.clear();
}

bool RecordingDesktop::record(Action action, const QString &target) {
  QMutexLocker lock(&mutex_);
  calls_.append({action, target});
  return result_;
}
