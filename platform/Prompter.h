#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Modal questions and file choosers. Code asks through Prompter::shared(); the editor
// installs the dialog-based WidgetPrompter, tests a ScriptedPrompter.
class Prompter {
 public:
  struct Alert {
    enum class Style { Informational, Warning, Critical };
    Style style = Style::Warning;
    QString title;                 // window title; may be empty
    QString messageText;           // the bold first line
    QString informativeText;       // the smaller text below it
    QStringList buttons;           // up to three, the first is the default; none shows "OK"
    QString checkBoxTitle;         // empty: no check box
    bool checkBoxChecked = false;  // the check box's initial state
    QWidget *parent = nullptr;     // window-modal on this window (a sheet) when given
  };
  struct AlertResult {
    int button = 0;  // 0, 1, 2: first, second, third button
    bool checkBoxChecked = false;
  };

  struct Chooser {
    QString title;
    QString message;
    QString prompt;                 // title of the confirm button; empty keeps the usual one
    QString directory;              // starting folder
    QString fileName;               // proposed name (save)
    QStringList allowedExtensions;  // without dots ("mp3"); empty allows every file
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = true;
    bool confirmOverwrite = true;   // save: ask before choosing an existing file
    QWidget *parent = nullptr;
  };

  enum class Kind { Alert, OpenFiles, SaveFile, ChooseFolder };

  virtual ~Prompter() = default;

  // Button and check-box state the user chose. Closing the window counts as the last button.
  virtual AlertResult runAlert(const Alert &alert) = 0;
  // Chosen files (and folders when allowed); empty when cancelled.
  virtual QStringList openFiles(const Chooser &chooser) = 0;
  // Chosen path to write; empty when cancelled.
  virtual QString saveFile(const Chooser &chooser) = 0;
  // One chosen folder; empty when cancelled.
  virtual QString chooseFolder(const Chooser &chooser) = 0;

  // Shortcut for an alert without check box: the index of the chosen button.
  int ask(const QString &messageText, const QString &informativeText,
          const QStringList &buttons = {}, Alert::Style style = Alert::Style::Warning,
          QWidget *parent = nullptr);

  // The process-wide prompter; until one is installed, a non-interactive one that logs each
  // prompt and answers as if cancelled (last button, nothing chosen).
  static Prompter &shared();
  // Installs `prompter` (not owned; nullptr restores the non-interactive one) and returns
  // the one it replaces.
  static Prompter *setShared(Prompter *prompter);
};
