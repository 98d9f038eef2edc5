/*
 * Serves each prompt from a FIFO queue of scripted answers and logs every prompt shown. runAlert
 * and the three choosers lock the mutex and append a Record first, so prompts() lists even
 * unexpected prompts. They then call take(), which consumes the head answer only when its kind
 * matches; otherwise it adds an error line and the prompt gets the cancel answer. Tests queue
 * answers in the order the prompts will appear, then check errors() and pendingAnswers().
 */
#include "platform/ScriptedPrompter.h"

namespace {

// Kind names used in the error lines of take().
QString kindName(Prompter::Kind kind) {
  switch (kind) {
    case Prompter::Kind::Alert:
      return QStringLiteral("alert");
    case Prompter::Kind::OpenFiles:
      return QStringLiteral("open panel");
    case Prompter::Kind::SaveFile:
      return QStringLiteral("save panel");
    case Prompter::Kind::ChooseFolder:
      return QStringLiteral("folder chooser");
  }
  return {};
}

}  // namespace

void ScriptedPrompter::answerAlert(int button, bool checkBoxChecked) {
  QMutexLocker lock(&mutex_);
  answers_.append({Kind::Alert, button, checkBoxChecked, {}});
}

void ScriptedPrompter::answerOpenFiles(const QStringList &paths) {
  QMutexLocker lock(&mutex_);
  answers_.append({Kind::OpenFiles, 0, false, paths});
}

void ScriptedPrompter::answerSaveFile(const QString &path) {
  QMutexLocker lock(&mutex_);
  // An empty path queues an empty list, which choose() returns and saveFile reads as cancelled.
  answers_.append({Kind::SaveFile, 0, false, path.isEmpty() ? QStringList() : QStringList{path}});
}

void ScriptedPrompter::answerChooseFolder(const QString &path) {
  QMutexLocker lock(&mutex_);
  answers_.append(
      {Kind::ChooseFolder, 0, false, path.isEmpty() ? QStringList() : QStringList{path}});
}

QList<ScriptedPrompter::Record> ScriptedPrompter::prompts() const {
  QMutexLocker lock(&mutex_);
  return records_;
}

QStringList ScriptedPrompter::alertTexts() const {
  QMutexLocker lock(&mutex_);
  QStringList texts;
  for (const Record &r : records_)
    if (r.kind == Kind::Alert) texts << r.alert.messageText << r.alert.informativeText;
  return texts;
}

QStringList ScriptedPrompter::errors() const {
  QMutexLocker lock(&mutex_);
  return errors_;
}

int ScriptedPrompter::pendingAnswers() const {
  QMutexLocker lock(&mutex_);
  return int(answers_.size());
}

void ScriptedPrompter::clear() {
  QMutexLocker lock(&mutex_);
  answers_.clear();
  records_.clear();
  errors_.clear();
}

// Callers must hold mutex_; runAlert and choose take it before calling.
bool ScriptedPrompter::take(Kind kind, const QString &what, Answer *answer) {
  if (answers_.isEmpty()) {
    errors_ << QStringLiteral("unexpected %1: %2").arg(kindName(kind), what);
    return false;
  }
  if (answers_.first().kind != kind) {
    // The queued answer stays for the prompt it was meant for.
    errors_ << QStringLiteral("%1 shown while the next answer is for the %2: %3")
                   .arg(kindName(kind), kindName(answers_.first().kind), what);
    return false;
  }
  *answer = answers_.takeFirst();
  return true;
}

Prompter::AlertResult ScriptedPrompter::runAlert(const Alert &alert) {
  QMutexLocker lock(&mutex_);
  Record record;
  record.kind = Kind::Alert;
  record.alert = alert;
  records_.append(record);
  // An alert without buttons still has its "OK", so the valid range is at least 0..0, and the
  // cancel answer, the last button, is index 0.
  const int buttonCount = qMax(1, int(alert.buttons.size()));
  Answer answer;
  if (!take(Kind::Alert, alert.messageText, &answer))
    return {buttonCount - 1, alert.checkBoxChecked};
  // Example: buttons {"A", "B", "C"} answered with 5 logs an error and returns 2, the last button,
  // as if the window were closed.
  if (answer.button < 0 || answer.button >= buttonCount) {
    errors_ << QStringLiteral("alert \"%1\" has no button %2")
                   .arg(alert.messageText)
                   .arg(answer.button);
    return {buttonCount - 1, alert.checkBoxChecked};
  }
  // Answering "checked" for an alert without a check box is logged, but the button is still
  // returned, with the box reported unchecked.
  if (alert.checkBoxTitle.isEmpty() && answer.checkBoxChecked)
    errors_ << QStringLiteral("alert \"%1\" has no check box").arg(alert.messageText);
  return {answer.button, !alert.checkBoxTitle.isEmpty() && answer.checkBoxChecked};
}

QStringList ScriptedPrompter::choose(Kind kind, const Chooser &chooser) {
  QMutexLocker lock(&mutex_);
  Record record;
  record.kind = kind;
  record.chooser = chooser;
  records_.append(record);
  Answer answer;
  // The error line names the chooser by its title, or by its message when the title is empty.
  if (!take(kind, chooser.title.isEmpty() ? chooser.message : chooser.title, &answer)) return {};
  // Too many paths are logged, but all of them are still returned.
  if (kind == Kind::OpenFiles && !chooser.allowsMultipleSelection && answer.paths.size() > 1)
    errors_ << QStringLiteral("open panel allows one choice, answered with %1")
                   .arg(answer.paths.size());
  return answer.paths;
}

QStringList ScriptedPrompter::openFiles(const Chooser &chooser) {
  return choose(Kind::OpenFiles, chooser);
}

QString ScriptedPrompter::saveFile(const Chooser &chooser) {
  // value(0) turns the empty list of a cancelled save into an empty path.
  return choose(Kind::SaveFile, chooser).value(0);
}

QString ScriptedPrompter::chooseFolder(const Chooser &chooser) {
  return choose(Kind::ChooseFolder, chooser).value(0);
}
