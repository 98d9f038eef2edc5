#pragma once

#include <QList>
#include <QMutex>
#include <QStringList>

#include "platform/Prompter.h"

// A prompter for tests: answers from a queue filled in advance, records every prompt, and
// records an error (answering as if cancelled) for a prompt nobody expected.
class ScriptedPrompter : public Prompter {
 public:
  struct Answer {
    Kind kind = Kind::Alert;
    int button = 0;
    bool checkBoxChecked = false;
    QStringList paths;  // empty: the chooser is cancelled
  };
  struct Record {
    Kind kind = Kind::Alert;
    Alert alert;      // for Kind::Alert
    Chooser chooser;  // for the choosers
  };

  // Queue the answer to the next prompt, which must be of the same kind.
  void answerAlert(int button, bool checkBoxChecked = false);
  void answerOpenFiles(const QStringList &paths);
  void answerSaveFile(const QString &path);
  void answerChooseFolder(const QString &path);

  QList<Record> prompts() const;
  // Message and informative texts of every alert shown, in order.
  QStringList alertTexts() const;
  // One line per unexpected or mismatched prompt and per answer out of range.
  QStringList errors() const;
  int pendingAnswers() const;
  void clear();

  AlertResult runAlert(const Alert &alert) override;
  QStringList openFiles(const Chooser &chooser) override;
  QString saveFile(const Chooser &chooser) override;
  QString chooseFolder(const Chooser &chooser) override;

 private:
  // The queued answer when it is for `kind`; otherwise records an error.
  bool take(Kind kind, const QString &what, Answer *answer);
  QStringList choose(Kind kind, const Chooser &chooser);

  mutable QMutex mutex_;
  QList<Answer> answers_;
  QList<Record> records_;
  QStringList errors_;
};
