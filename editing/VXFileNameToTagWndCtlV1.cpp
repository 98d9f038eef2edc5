/*
 * Shows a sheet that reads tag values out of an audio file's name using a comma-separated pattern,
 * previews them in a two-column table, and on Save sets them in one file or in the host's filtered
 * list. flushWithAudioItem sets the shown file and calls flushPreview, which asks
 * VXFileNameToTagParser for the rows. Editing the pattern re-runs the preview and remembers the
 * pattern under LastPatternKey. Previous and Next move the host's selection and re-show the sheet
 * for whatever is then selected. Save first pulls unsaved pane edits into their files, then
 * applies the pattern and has the host refresh its panes and library.
 */
#include "editing/VXFileNameToTagWndCtlV1.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "editing/VXEditorHost.h"
#include "platform/Localizer.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"

const QString VXFileNameToTagWndCtlV1::LastPatternKey =
    QStringLiteral("VX_LAST_FILE_NAME_FMT_TOKEN");

VXFileNameToTagWndCtlV1::VXFileNameToTagWndCtlV1(VXEditorHost *host, QWidget *parent)
    : QDialog(parent), host_(host) {
  setWindowTitle(Localizer::tr(QStringLiteral("File Name to Tags")));
  setWindowModality(Qt::WindowModal);
  lblFileName_ = new QLabel(this);
  tokenElements_ = new QLineEdit(VXFileNameToTagParser::paletteTexts().join(u','), this);
  tokenElements_->setReadOnly(true);
  tokenNameFmt_ = new QLineEdit(this);
  tokenNameFmt_->setObjectName(QStringLiteral("tokenNameFmt"));
  // A pattern stored by an earlier edit wins; with none stored, or an empty one stored, the
  // parser's default pattern is shown.
  const QString stored = UserDefaults::standard().stringForKey(LastPatternKey);
  tokenNameFmt_->setText(stored.isEmpty() ? VXFileNameToTagParser::defaultPattern() : stored);
  // textEdited fires only for user typing, so the setText calls here and in controlTextDidChange
  // do not re-enter the slot.
  connect(tokenNameFmt_, &QLineEdit::textEdited, this,
          &VXFileNameToTagWndCtlV1::controlTextDidChange);

  table_ = new QTableWidget(0, 2, this);
  table_->setHorizontalHeaderLabels(
      {Localizer::tr(QStringLiteral("Tag")), Localizer::tr(QStringLiteral("Value"))});
  table_->horizontalHeader()->setStretchLastSection(true);
  // The table is a read-only preview; its values change only through the pattern.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  btnCheckAll_ =
      new QCheckBox(Localizer::tr(QStringLiteral("Apply to every file in the list")), this);

  auto *prev = new QPushButton(Localizer::tr(QStringLiteral("Previous")), this);
  auto *next = new QPushButton(Localizer::tr(QStringLiteral("Next")), this);
  auto *help = new QPushButton(QStringLiteral("?"), this);
  connect(prev, &QPushButton::clicked, this, &VXFileNameToTagWndCtlV1::prevClicked);
  connect(next, &QPushButton::clicked, this, &VXFileNameToTagWndCtlV1::nextClicked);
  connect(help, &QPushButton::clicked, this, &VXFileNameToTagWndCtlV1::helpClicked);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &VXFileNameToTagWndCtlV1::saveClicked);
  connect(buttons, &QDialogButtonBox::rejected, this, &VXFileNameToTagWndCtlV1::cancelClicked);

  auto *form = new QFormLayout;
  form->addRow(Localizer::tr(QStringLiteral("File:")), lblFileName_);
  form->addRow(Localizer::tr(QStringLiteral("Tokens:")), tokenElements_);
  form->addRow(Localizer::tr(QStringLiteral("Pattern:")), tokenNameFmt_);
  auto *bottom = new QHBoxLayout;
  bottom->addWidget(help);
  bottom->addWidget(prev);
  bottom->addWidget(next);
  bottom->addStretch(1);
  bottom->addWidget(buttons);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(table_, 1);
  layout->addWidget(btnCheckAll_);
  layout->addLayout(bottom);
}

void VXFileNameToTagWndCtlV1::flushWithAudioItem(const QMKAudioFilePtr &file) {
  audioFile_ = file;
  lblFileName_->setText(file ? file->fileName() : QString());
  flushPreview();
}

void VXFileNameToTagWndCtlV1::flushPreview() {
  // With no file the preview empties. setRowCount drops surplus rows before setItem fills each
  // remaining row, and the table takes ownership of the new items.
  aryItems_ = audioFile_ ? VXFileNameToTagParser::getTagsObjWithFileName(audioFile_->fileName(),
                                                                         tokenNameFmt_->text())
                         : QList<VXFileNameTagObj>();
  table_->setRowCount(int(aryItems_.size()));
  for (int r = 0; r < aryItems_.size(); ++r) {
    table_->setItem(r, 0, new QTableWidgetItem(aryItems_[r].tagName));
    table_->setItem(r, 1, new QTableWidgetItem(aryItems_[r].tagValue));
  }
}

void VXFileNameToTagWndCtlV1::controlTextDidChange() {
  if (!audioFile_) return;
  // An emptied pattern is not kept: the user is told, and the field gets the localized token text
  // back before the preview and the stored pattern are updated.
  if (tokenNameFmt_->text().isEmpty()) {
    Prompter::Alert alert;
    alert.title = QStringLiteral("Alert");
    alert.messageText = Localizer::tr(QStringLiteral("alert_rename_format_empty"));
    alert.buttons = {QStringLiteral("OK")};
    alert.parent = this;
    Prompter::shared().runAlert(alert);
    tokenNameFmt_->setText(Localizer::tr(QStringLiteral("token_Filename")));
  }
  flushPreview();
  // Saved after every edit, so the next sheet opens with this pattern.
  UserDefaults::standard().setString(tokenNameFmt_->text(), LastPatternKey);
}

bool VXFileNameToTagWndCtlV1::updateAudioFile(const QMKAudioFilePtr &file, const QString &pattern) {
  // A null file gives false without calling the parser.
  return file && VXFileNameToTagParser::updateAudioFile(*file, pattern);
}

void VXFileNameToTagWndCtlV1::saveClicked() {
  // What the panes hold but have not handed to the file yet goes in first, so a re-shown
  // pane loses nothing typed.
  if (host_) host_->serializeEditPanelToItem();
  QList<QMKAudioFilePtr> list;
  // Scope is the host's whole filtered list when the box is ticked, else just the sheet's file;
  // with no host and no file the list stays empty and Save only closes the sheet.
  if (btnCheckAll_->isChecked() && host_)
    list = host_->filteredItems();
  else if (audioFile_)
    list = {audioFile_};
  const QString pattern = tokenNameFmt_->text();
  const QMKAudioFilePtr shown = host_ ? host_->shownFile() : nullptr;
  bool shownChanged = false;
  // Only the shown file is tracked: if three files change and the second is the one the panes
  // show, shownChanged becomes true and the panes are re-filled from it; the other files only need
  // the library reload.
  for (const QMKAudioFilePtr &file : list)
    if (updateAudioFile(file, pattern) && file == shown) shownChanged = true;
  if (host_) {
    if (shownChanged) host_->flushEditPanelWithItem(shown);
    host_->reloadLibraryData();
  }
  accept();
}

void VXFileNameToTagWndCtlV1::cancelClicked() {
  reject();
}

void VXFileNameToTagWndCtlV1::prevClicked() {
  if (!host_) return;
  host_->previousDown();
  // If the host ends with no selection, the sheet keeps showing its earlier file.
  if (const QMKAudioFilePtr file = host_->selectedItem()) flushWithAudioItem(file);
}

void VXFileNameToTagWndCtlV1::nextClicked() {
  if (!host_) return;
  host_->nextDown();
  if (const QMKAudioFilePtr file = host_->selectedItem()) flushWithAudioItem(file);
}

void VXFileNameToTagWndCtlV1::helpClicked() {
  // The tip is placed at the sheet's bottom-left corner, mapped to screen coordinates.
  QToolTip::showText(
      mapToGlobal(rect().bottomLeft()),
      Localizer::tr(QStringLiteral(
          "Describe the file name with field keys and the text between them, separated by "
          "commas: Track,_,Title reads 03_Hello.mp3 as track 03 and title Hello. The last "
          "key takes the rest of the name.")),
      this);
}
