/*
 * Holds the process-wide prompter in an atomic pointer and supplies the fallback used while none
 * is installed. shared() reads the pointer on every call, so a prompter installed by setShared
 * takes effect at the next prompt, from any thread; ask() wraps its arguments in an Alert and
 * keeps only the button.
 */
#include "platform/Prompter.h"

#include <atomic>

#include "platform/PlatformLog.h"

namespace {

// Answers every prompt as cancelled: a process without windows (the command-line tool)
// must not block on a question nobody sees.
class NonInteractivePrompter : public Prompter {
 public:
  AlertResult runAlert(const Alert &alert) override {
    qCDebug(lcPlatform).noquote() << "alert:" << alert.messageText << alert.informativeText;
    // Buttons {"Save", "Cancel"} give 1; no buttons give 0, the implied "OK". The check box keeps
    // its initial state.
    return {qMax(0, int(alert.buttons.size()) - 1), alert.checkBoxChecked};
  }
  QStringList openFiles(const Chooser &) override { return {}; }
  QString saveFile(const Chooser &) override { return {}; }
  QString chooseFolder(const Chooser &) override { return {}; }
};

NonInteractivePrompter fallbackPrompter;
std::atomic<Prompter *> current{nullptr};

}  // namespace

int Prompter::ask(const QString &messageText, const QString &informativeText,
                  const QStringList &buttons, Alert::Style style, QWidget *parent) {
  Alert alert;
  alert.style = style;
  alert.messageText = messageText;
  alert.informativeText = informativeText;
  alert.buttons = buttons;
  alert.parent = parent;
  return runAlert(alert).button;
}

Prompter &Prompter::shared() {
  Prompter *p = current.load();
  return p ? *p : fallbackPrompter;
}

Prompter *Prompter::setShared(Prompter *prompter) {
  Prompter *previous = current.exchange(prompter);
  return previous;
}
