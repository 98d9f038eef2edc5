/*
 * Implements the prompter with QMessageBox alerts and QFileDialog choosers. Each public method
 * wraps its work in onMainThread, which runs the dialog on the main thread and hands the value
 * back to the waiting caller. The choosers share setUp for title, start folder, accept label,
 * read-only mode and window modality. nameFilters limits what the dialog lists, and
 * extensionAllowed filters the accepted selection again. chooseFolder is openFiles with files
 * turned off and a single selection.
 */
#include "platform/widgets/WidgetPrompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "platform/Localizer.h"
#include "platform/MainThread.h"

namespace {

template <typename T>
T onMainThread(const std::function<T()> &fn) {
  // Default-constructed, so an empty value comes back if fn does not assign one. Capturing by
  // reference relies on runAndWait returning only after the lambda has run.
  T result{};
  MainThread::runAndWait([&] { result = fn(); });
  return result;
}

// A non-native dialog that lets Open confirm folders as well as files; double-clicking a
// folder still enters it.
class FilesAndFoldersDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

 protected:
  void accept() override {
    const QStringList chosen = selectedFiles();
    // Open only closes the dialog when every selected path exists. An empty selection, or a typed
    // name that is not on disk, leaves the dialog open.
    if (chosen.isEmpty()) return;
    for (const QString &path : chosen)
      if (!QFileInfo::exists(path)) return;
    QDialog::accept();
  }
};

QStringList nameFilters(const QStringList &extensions) {
  // No extensions means no filter, so the dialog lists every file.
  if (extensions.isEmpty()) return {};
  QStringList patterns;
  for (const QString &ext : extensions) {
    patterns << "*." + ext.toLower();
    // Example: {"md", "Txt"} gives "*.md *.MD *.txt *.TXT". An extension without letters gets one
    // pattern, because its upper and lower forms are equal.
    if (ext.toUpper() != ext.toLower()) patterns << "*." + ext.toUpper();
  }
  patterns.removeDuplicates();
  return {QStringLiteral("Supported files (%1)").arg(patterns.join(u' '))};
}

bool extensionAllowed(const QString &path, const QStringList &extensions) {
  // Folders always pass, and an empty list allows everything. The suffix is compared without case,
  // so "NOTES.MD" matches "md".
  if (extensions.isEmpty() || QFileInfo(path).isDir()) return true;
  const QString suffix = QFileInfo(path).suffix();
  for (const QString &ext : extensions)
    if (suffix.compare(ext, Qt::CaseInsensitive) == 0) return true;
  return false;
}

void setUp(QFileDialog &dialog, const Prompter::Chooser &chooser) {
  dialog.setWindowTitle(chooser.title.isEmpty() ? chooser.message : chooser.title);
  if (!chooser.directory.isEmpty()) dialog.setDirectory(chooser.directory);
  if (!chooser.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, chooser.prompt);
  // Without permission to create directories, the dialog's model is read-only.
  if (!chooser.canCreateDirectories) dialog.setOption(QFileDialog::ReadOnly);
  if (chooser.parent) dialog.setWindowModality(Qt::WindowModal);
}

QMessageBox::Icon icon(Prompter::Alert::Style style) {
  switch (style) {
    case Prompter::Alert::Style::Informational:
      return QMessageBox::Information;
    case Prompter::Alert::Style::Warning:
      return QMessageBox::Warning;
    case Prompter::Alert::Style::Critical:
      return QMessageBox::Critical;
  }
  // Reached only when style holds a value outside the three enumerators.
  return QMessageBox::NoIcon;
}

}  // namespace

Prompter::AlertResult WidgetPrompter::runAlert(const Alert &alert) {
  return onMainThread<AlertResult>([&] {
    QMessageBox box(alert.parent);
    box.setIcon(icon(alert.style));
    box.setWindowTitle(alert.title.isEmpty() ? QApplication::applicationDisplayName()
                                             : alert.title);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    // At most three buttons are used. The first accepts and is the default, the last rejects and
    // is the escape button, and any middle one is an action. Example: {"Save", "Don't Save",
    // "Cancel"} gives Accept, Action, Reject. A single button gets AcceptRole and is both default
    // and escape.
    QStringList titles = alert.buttons.mid(0, 3);
    if (titles.isEmpty()) titles << Localizer::tr(QStringLiteral("OK"));
    QList<QPushButton *> buttons;
    for (int i = 0; i < titles.size(); ++i) {
      const auto role = i == 0                        ? QMessageBox::AcceptRole
                        : i == int(titles.size()) - 1 ? QMessageBox::RejectRole
                                                      : QMessageBox::ActionRole;
      buttons << box.addButton(titles[i], role);
    }
    box.setDefaultButton(buttons.first());
    box.setEscapeButton(buttons.last());
    if (!alert.checkBoxTitle.isEmpty()) {
      auto *check = new QCheckBox(alert.checkBoxTitle, &box);
      check->setChecked(alert.checkBoxChecked);
      box.setCheckBox(check);
    }
    if (alert.parent) box.setWindowModality(Qt::WindowModal);
    box.exec();
    const qsizetype index = buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    // If the box closes without one of these buttons being clicked, the index of the last button
    // is reported, the same as Escape.
    return AlertResult{index < 0 ? int(buttons.size()) - 1 : int(index),
                       box.checkBox() ? box.checkBox()->isChecked() : false};
  });
}

QStringList WidgetPrompter::openFiles(const Chooser &chooser) {
  return onMainThread<QStringList>([&] {
    const bool both = chooser.canChooseFiles && chooser.canChooseDirectories;
    std::unique_ptr<QFileDialog> dialog(both ? new FilesAndFoldersDialog(chooser.parent)
                                             : new QFileDialog(chooser.parent));
    setUp(*dialog, chooser);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Only the non-native dialog calls FilesAndFoldersDialog::accept, so choosing both files and
    // folders needs it.
    if (both) dialog->setOption(QFileDialog::DontUseNativeDialog);
    if (!chooser.canChooseFiles) {
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly);
    } else {
      dialog->setFileMode(chooser.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                          : QFileDialog::ExistingFile);
      dialog->setNameFilters(nameFilters(chooser.allowedExtensions));
    }
    if (dialog->exec() != QDialog::Accepted) return QStringList();
    QStringList chosen;
    // A typed name can get past the name filters, so the result is filtered again. With single
    // selection, only the first path that passes is kept.
    for (const QString &path : dialog->selectedFiles())
      if (extensionAllowed(path, chooser.allowedExtensions)) chosen << path;
    if (!chooser.allowsMultipleSelection) chosen = chosen.mid(0, 1);
    return chosen;
  });
}

QString WidgetPrompter::saveFile(const Chooser &chooser) {
  return onMainThread<QString>([&] {
    QFileDialog dialog(chooser.parent);
    setUp(dialog, chooser);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Overwrite confirmation is turned off only when the chooser does not ask for it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !chooser.confirmOverwrite);
    dialog.setNameFilters(nameFilters(chooser.allowedExtensions));
    if (!chooser.allowedExtensions.isEmpty())
      dialog.setDefaultSuffix(chooser.allowedExtensions.first());
    if (!chooser.fileName.isEmpty()) dialog.selectFile(chooser.fileName);
    if (dialog.exec() != QDialog::Accepted) return QString();
    // value(0) gives an empty string if the dialog returned no path.
    return dialog.selectedFiles().value(0);
  });
}

QString WidgetPrompter::chooseFolder(const Chooser &chooser) {
  // Works on a copy, so the caller's chooser keeps its settings.
  Chooser folders = chooser;
  folders.canChooseFiles = false;
  folders.canChooseDirectories = true;
  folders.allowsMultipleSelection = false;
  return openFiles(folders).value(0);
}
