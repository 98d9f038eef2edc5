/*
 * Edits the common text fields and the track and disc numbers of the shown file, and reports which
 * of them are to be applied to every file. refreshViewCtl copies the file's read dictionary and
 * its track and disc strings into the boxes. Each keystroke marks the file Modified, and
 * serializeToAudioItem then writes every box back, so the file holds what is on screen. Track and
 * disc are stored as one "number/total" string, split by splitNumber for display and rebuilt by
 * composeNumber for writing. The apply-to-all boxes are unticked whenever a file is shown or saved
 * and are enabled only while the host's list holds files; getApplyAllItems turns the ticked ones
 * into records.
 */
#include "editing/VXEditorViewController.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

#include "editing/VXApplyAllHelper.h"
#include "editing/VXCoverThumbnailView.h"
#include "editing/VXEditorHost.h"
#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "prefs/VXItemsListCustomMgr.h"
#include "tagmodel/QMKMp3TagSettings.h"

namespace {

using Field = VXEditorViewController::Field;

// A combo box that tells when its list closes.
class DismissNotifyingComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Set by makeCombo to call comboBoxWillDismiss, and cleared in the destructor.
  std::function<void()> onDismiss;
  void hidePopup() override {
    // Hiding the box hides its list too; only a list that was open is dismissed.
    if (onDismiss && view() && view()->isVisible()) onDismiss();
    QComboBox::hidePopup();
  }
};

// Turns a null string into an empty one, so the text written to the file is never null.
QString nonNull(const QString &text) {
  return text.isNull() ? QStringLiteral("") : text;
}

// Rows marked converted in textRows pass through convertStringToGEncoding; an empty value returns
// "" without conversion.
QString shown(const QString &value, bool converted) {
  if (value.isEmpty()) return QStringLiteral("");
  return converted ? QMKAudioFile::convertStringToGEncoding(value) : value;
}

// A number part is shown only when it is a positive number, as written ("03" stays "03").
QString shownNumber(const QString &part) {
  return !part.isNull() && VXApplyAllHelper::intValue(part) > 0 ? part : QStringLiteral("");
}

}  // namespace

const QList<VXEditorViewController::TextRow> &VXEditorViewController::textRows() {
  // The third value picks whether the stored text is shown through convertStringToGEncoding. Genre
  // is listed here but is shown in its combo box rather than a plain line edit. Track and disc
  // numbers are not rows: they are split and composed separately.
  static const QList<TextRow> rows{
      {Field::Title, QStringLiteral("Title"), true},
      {Field::Artist, QStringLiteral("Artist"), true},
      {Field::Album, QStringLiteral("Album"), true},
      {Field::Genre, QStringLiteral("Genre"), true},
      {Field::Publisher, QStringLiteral("Publisher"), true},
      {Field::Copyright, QStringLiteral("Copyright"), true},
      {Field::Comment, QStringLiteral("Comment"), true},
      {Field::Date, QStringLiteral("Date"), true},
      {Field::BPM, QStringLiteral("BPM"), false},
      {Field::ReleaseTime, QStringLiteral("ReleaseTime"), false},
      {Field::Grouping, QStringLiteral("Grouping"), false},
      {Field::AlbumArtist, QStringLiteral("AlbumArtist"), true},
      {Field::Composer, QStringLiteral("Composer"), true},
  };
  return rows;
}

VXEditorViewController::VXEditorViewController(QWidget *parent) : VXBaseTabItemViewCtl(parent) {
  buildUi();
  fillGenreList();
  NotificationCenter::defaultCenter().addObserver(
      this, VXCustomListItemsChangedNotification,
      [this](const QString &, void *, const QVariantMap &userInfo) { listItemsChanged(userInfo); });
  // Starts empty, with the apply-to-all boxes unticked, and disabled while no host is set.
  clearEdittingFields();
}

VXEditorViewController::~VXEditorViewController() {
  // The combo boxes outlive this part of the object while the base tears them down.
  for (QComboBox *combo : {cmbGenre_, cmbTrack_})
    static_cast<DismissNotifyingComboBox *>(combo)->onDismiss = nullptr;
}

void VXEditorViewController::buildUi() {
  auto makeEdit = [this](Field field) {
    auto *edit = new QLineEdit(this);
    // Every text box, including the line edits inside the two combo boxes, is registered in
    // edits_. fieldText and the loops over edits_ therefore treat them alike.
    edits_.insert(field, edit);
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { controlTextDidChange(edit); });
    return edit;
  };
  auto makeCombo = [this](Field field) {
    auto *combo = new DismissNotifyingComboBox(this);
    combo->setEditable(true);
    // NoInsert keeps typed text out of the lists. The genre list stays as the list manager
    // supplies it, and the track list keeps its fixed entries.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->onDismiss = [this, combo] { comboBoxWillDismiss(combo); };
    edits_.insert(field, combo->lineEdit());
    connect(combo->lineEdit(), &QLineEdit::textEdited, this,
            [this, combo] { controlTextDidChange(combo); });
    connect(combo, &QComboBox::activated, this,
            [this, combo] { comboBoxSelectionDidChange(combo); });
    return combo;
  };
  auto makeChk = [this](Field field) {
    auto *chk = new QCheckBox(Localizer::tr(QStringLiteral("Apply to all")), this);
    chks_.insert(field, chk);
    connect(chk, &QCheckBox::clicked, this, [this, chk] { saveAllChkDown(chk); });
    return chk;
  };

  for (const TextRow &row : textRows())
    if (row.field != Field::Genre) makeEdit(row.field);
  cmbGenre_ = makeCombo(Field::Genre);
  cmbTrack_ = makeCombo(Field::TrackNumber);
  // Completing "1" to "10" would get in the way of typing numbers.
  cmbTrack_->setCompleter(nullptr);
  // Item 0 is the auto-numbering text; items 1 to 20 are "01" to "20", because arg pads to width 2
  // with '0'.
  cmbTrack_->addItem(Localizer::tr(QStringLiteral("IncreaseTrackNum")));
  for (int i = 1; i <= 20; ++i)
    cmbTrack_->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
  makeEdit(Field::TotalTracks);
  makeEdit(Field::DiscNumber);
  makeEdit(Field::DiscTotal);
  // Number boxes take digits only: anything else would be stored as a number of 0. (The
  // track box also takes the auto-numbering text, so it is checked when composed instead.)
  auto *digits =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  for (Field field : {Field::BPM, Field::TotalTracks, Field::DiscNumber, Field::DiscTotal})
    edits_.value(field)->setValidator(digits);

  chkUseFileName_ = new QCheckBox(Localizer::tr(QStringLiteral("UseFileNameAsTitle")), this);
  connect(chkUseFileName_, &QCheckBox::clicked, this, &VXEditorViewController::useFileNameDown);

  auto *grid = new QGridLayout(this);
  int line = 0;
  auto addRow = [&](const char *label, QWidget *fieldWidget, Field chkField) {
    grid->addWidget(new QLabel(Localizer::tr(QLatin1String(label)), this), line, 0);
    grid->addWidget(fieldWidget, line, 1);
    // Each row gets the box for chkField. The Track row's box belongs to TotalTracks and the Disc
    // row's to DiscNumber, so TrackNumber and DiscTotal have no box.
    grid->addWidget(makeChk(chkField), line, 2);
    ++line;
  };
  auto pair = [this](QWidget *first, QWidget *second) {
    auto *box = new QWidget(this);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(first, 1);
    h->addWidget(new QLabel(Localizer::tr(QStringLiteral("of")), box));
    h->addWidget(second, 1);
    return box;
  };
  addRow("Title", edits_.value(Field::Title), Field::Title);
  // The use-file-name box sits on its own line in the field column, under Title.
  grid->addWidget(chkUseFileName_, line++, 1);
  addRow("Artist", edits_.value(Field::Artist), Field::Artist);
  addRow("Album", edits_.value(Field::Album), Field::Album);
  addRow("Album Artist", edits_.value(Field::AlbumArtist), Field::AlbumArtist);
  addRow("Composer", edits_.value(Field::Composer), Field::Composer);
  addRow("Genre", cmbGenre_, Field::Genre);
  addRow("Date", edits_.value(Field::Date), Field::Date);
  addRow("Track", pair(cmbTrack_, edits_.value(Field::TotalTracks)), Field::TotalTracks);
  addRow("Disc", pair(edits_.value(Field::DiscNumber), edits_.value(Field::DiscTotal)),
         Field::DiscNumber);
  addRow("Grouping", edits_.value(Field::Grouping), Field::Grouping);
  addRow("BPM", edits_.value(Field::BPM), Field::BPM);
  addRow("Release Time", edits_.value(Field::ReleaseTime), Field::ReleaseTime);
  addRow("Publisher", edits_.value(Field::Publisher), Field::Publisher);
  addRow("Copyright", edits_.value(Field::Copyright), Field::Copyright);
  addRow("Comment", edits_.value(Field::Comment), Field::Comment);
  imgCover_ = new VXCoverThumbnailView(this);
  // The cover spans the first six rows in a fourth column.
  grid->addWidget(imgCover_, 0, 3, 6, 1, Qt::AlignTop | Qt::AlignRight);
  // The stretch row after the last field keeps the rows packed at the top.
  grid->setRowStretch(line, 1);
  grid->setColumnStretch(1, 1);
  chks_.value(Field::TotalTracks)->setToolTip(Localizer::tr(QStringLiteral("ApplyTotalTracksTip")));
}

QLineEdit *VXEditorViewController::lineEdit(Field field) const {
  return edits_.value(field);
}

QCheckBox *VXEditorViewController::applyAllChk(Field field) const {
  return chks_.value(field);
}

QList<QCheckBox *> VXEditorViewController::applyAllChks() const {
  return chks_.values();
}

QString VXEditorViewController::text(Field field) const {
  return fieldText(field);
}

QString VXEditorViewController::fieldText(Field field) const {
  QLineEdit *edit = edits_.value(field);
  // A field without a line edit reads as "" rather than a null string.
  return edit ? nonNull(edit->text()) : QStringLiteral("");
}

QWidget *VXEditorViewController::control(Field field) const {
  // The two combo boxes are returned whole; every other field is returned as its line edit.
  if (field == Field::Genre) return cmbGenre_;
  if (field == Field::TrackNumber) return cmbTrack_;
  return edits_.value(field);
}

void VXEditorViewController::fillGenreList() {
  // Refilling a list must not change the text shown.
  const QString current = cmbGenre_->currentText();
  cmbGenre_->clear();
  cmbGenre_->addItems(VXItemsListCustomMgr::sharedMgr().aryGenres());
  cmbGenre_->setEditText(current);
}

void VXEditorViewController::listItemsChanged(const QVariantMap &userInfo) {
  // Only a change to the genre list refills the combo box; other lists are ignored.
  if (userInfo.value(VXCustomListNotiUInfoKey).toString() == QStringLiteral("genre"))
    fillGenreList();
}

// --- showing a file ---

void VXEditorViewController::flushWithAudioItem(const QMKAudioFilePtr &file) {
  VXBaseTabItemViewCtl::flushWithAudioItem(file);
  refreshViewCtl();
}

void VXEditorViewController::refreshViewCtl() {
  const QMKAudioFilePtr file = audioFile();
  // Without a file the boxes are emptied rather than left showing the previous file.
  if (!file) {
    clearEdittingFields();
    return;
  }
  for (const TextRow &row : textRows()) {
    const QString value = shown(file->dicReadInfo().text(row.key), row.converted);
    if (row.field == Field::Genre)
      cmbGenre_->setEditText(value);
    else
      edits_.value(row.field)->setText(value);
  }
  flushTrackNumber();
  flushDiscNumber();
  imgCover_->showCover(file->dicReadInfo().artworkList(QMKField::AlbumImg));
  // Apply-to-all boxes never carry over from one file to the next.
  unCheckAllButtons();
  flushInterfaceChkButtons();
}

void VXEditorViewController::clearEdittingFields() {
  for (QLineEdit *edit : std::as_const(edits_)) edit->clear();
  cmbGenre_->setEditText(QString());
  cmbTrack_->setEditText(QString());
  imgCover_->showCover(nullptr);
  unCheckAllButtons();
  flushInterfaceChkButtons();
}

// --- track and disc numbers ---

QString VXEditorViewController::getNumberFmt() {
  return QMKMp3TagSettings::sharedSettings().getTrackNumFmt();
}

QPair<QString, QString> VXEditorViewController::splitNumber(const QString &value) {
  // "03/12" gives ("03", "12") and "5" gives ("5", ""). A null value, or three parts such as
  // "1/2/3", gives ("", ""). Each part then passes through shownNumber.
  const QStringList parts = value.isNull() ? QStringList() : value.split(QLatin1Char('/'));
  QString number, total;
  if (parts.size() == 1) {
    number = parts.at(0);
  } else if (parts.size() == 2) {
    number = parts.at(0);
    total = parts.at(1);
  }
  return {shownNumber(number), shownNumber(total)};
}

QString VXEditorViewController::composeNumber(const QString &number, const QString &total,
                                              int autoNumber) {
  // Text that is no number (set from outside the boxes) passes as it is: formatting it
  // would turn it into 0, and the tag writers leave a stored number alone for it.
  static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
  // Suppose the number format were "%02d". Then "3" and "12" give "03/12", "" and "12" give "/12",
  // and "A1" (not digits) with "" gives "A1". With autoNumber 5, the typed number is replaced by 5
  // whenever the number box is not empty.
  QString value = QStringLiteral("");
  if (!number.isEmpty()) {
    if (autoNumber >= 0)
      value = Localizer::format(getNumberFmt(), autoNumber);
    else if (digitsOnly.match(number).hasMatch())
      value = Localizer::format(getNumberFmt(), VXApplyAllHelper::intValue(number));
    else
      value = number;
  }
  // The total is appended after '/' even when the number is empty, and it is never formatted with
  // the track format.
  if (!total.isEmpty()) {
    if (digitsOnly.match(total).hasMatch())
      value += Localizer::format(QStringLiteral("/%d"), VXApplyAllHelper::intValue(total));
    else
      value += QLatin1Char('/') + total;
  }
  return value;
}

void VXEditorViewController::flushTrackNumber() {
  const QMKAudioFilePtr file = audioFile();
  const auto parts = splitNumber(file ? file->track() : QString());
  cmbTrack_->setEditText(parts.first);
  edits_.value(Field::TotalTracks)->setText(parts.second);
}

void VXEditorViewController::flushDiscNumber() {
  const QMKAudioFilePtr file = audioFile();
  const auto parts = splitNumber(file ? file->discNumber() : QString());
  edits_.value(Field::DiscNumber)->setText(parts.first);
  edits_.value(Field::DiscTotal)->setText(parts.second);
}

void VXEditorViewController::saveTrackNumber() {
  const QMKAudioFilePtr file = audioFile();
  if (!file) return;
  int autoNumber = -1;
  // bTrackNumAuto is set by increaseTrackDown when the track box holds the auto-numbering text.
  if (file->bTrackNumAuto()) {
    // Auto-numbered files take their place in the list, counted from 1.
    const QList<QMKAudioFilePtr> list =
        mainCtl() ? mainCtl()->filteredItems() : QList<QMKAudioFilePtr>();
    // The fifth file of the list gets 5. A file missing from the list gets index -1 from indexOf,
    // which makes autoNumber 0.
    autoNumber = int(list.indexOf(file)) + 1;
  }
  file->setTrack(
      composeNumber(fieldText(Field::TrackNumber), fieldText(Field::TotalTracks), autoNumber));
}

void VXEditorViewController::saveDiscNumber() {
  const QMKAudioFilePtr file = audioFile();
  if (!file) return;
  file->setDiscNumber(composeNumber(fieldText(Field::DiscNumber), fieldText(Field::DiscTotal)));
}

// --- auto-numbering and title from file name ---

void VXEditorViewController::increaseTrackDown() {
  const QMKAudioFilePtr file = audioFile();
  if (!file) return;
  const QString autoText = Localizer::tr(QStringLiteral("IncreaseTrackNum"));
  // Matches by case-insensitive containment, so the list entry or any typed text holding the auto
  // text sets the flag, and any other text clears it.
  file->setBTrackNumAuto(cmbTrack_->currentText().contains(autoText, Qt::CaseInsensitive));
}

QString VXEditorViewController::selectedFileBaseName() const {
  const QMKAudioFilePtr selected = mainCtl() ? mainCtl()->selectedItem() : nullptr;
  return selected ? VXApplyAllHelper::fileNameWithoutExtension(*selected) : QStringLiteral("");
}

void VXEditorViewController::refreshUseFlnChkState() {
  QCheckBox *chk = chks_.value(Field::Title);
  if (chkUseFileName_->isChecked()) {
    chk->setText(Localizer::tr(QStringLiteral("Use file name for all Titles")));
    chk->setToolTip(Localizer::tr(QStringLiteral("Use file name for all Titles in library")));
  } else {
    chk->setText(Localizer::tr(QStringLiteral("Apply to all")));
    chk->setToolTip(Localizer::tr(QStringLiteral("Apply current Title to all files in library")));
  }
}

void VXEditorViewController::useFileNameDown() {
  // Works on the host's selected file, not on audioFile().
  const QMKAudioFilePtr selected = mainCtl() ? mainCtl()->selectedItem() : nullptr;
  if (!selected) return;
  refreshUseFlnChkState();
  const QString text = chkUseFileName_->isChecked()
                           ? VXApplyAllHelper::fileNameWithoutExtension(*selected)
                           : nonNull(selected->title());
  // The file is marked only when the title actually changes. setText does not emit textEdited, so
  // the title reaches the file at the next serializeToAudioItem.
  if (text != fieldText(Field::Title)) selected->setStatus(QMKAudioFile::Modified);
  edits_.value(Field::Title)->setText(text);
}

// --- editing events ---

void VXEditorViewController::markModified() {
  if (const QMKAudioFilePtr file = audioFile()) file->setStatus(QMKAudioFile::Modified);
}

void VXEditorViewController::controlTextDidChange(QWidget *control) {
  // Editing the title away from the file name unticks the use-file-name box and restores the Title
  // box's text. Typing the name back does not tick it again.
  if (control == edits_.value(Field::Title) && chkUseFileName_->isChecked() &&
      fieldText(Field::Title) != selectedFileBaseName()) {
    chkUseFileName_->setChecked(false);
    refreshUseFlnChkState();
  }
  flushInterfaceChkButtons();
  // A typed track number sets or clears auto-numbering before the write below reads bTrackNumAuto.
  if (control == cmbTrack_) increaseTrackDown();
  // Marking must come first, because serializeToAudioItem writes nothing unless the file is
  // Modified.
  markModified();
  serializeToAudioItem();
}

void VXEditorViewController::comboBoxSelectionDidChange(QComboBox *combo) {
  // A pick from the track list changes its text as typing does.
  if (combo == cmbTrack_) increaseTrackDown();
  // A pick only marks the file; the picked text reaches the file at the next serializeToAudioItem.
  markModified();
}

void VXEditorViewController::comboBoxWillDismiss(QComboBox *) {
  // Several dismissals within 200 ms collapse into one refresh of the box states; the flag is
  // cleared when the timer fires.
  if (dismissFlushScheduled_) return;
  dismissFlushScheduled_ = true;
  QTimer::singleShot(200, this, [this] {
    dismissFlushScheduled_ = false;
    flushInterfaceChkButtons();
  });
}

// --- writing back ---

void VXEditorViewController::serializeToAudioItem() {
  const QMKAudioFilePtr file = audioFile();
  // Nothing is written for a file that was not edited, so merely showing a file never changes it.
  if (!file || file->status() != QMKAudioFile::Modified) return;
  QMKFieldDictionary &dic = file->dicReadInfo();
  for (const TextRow &row : textRows()) {
    if (row.field == Field::AlbumArtist || row.field == Field::Composer) continue;
    dic.setText(row.key, fieldText(row.field));
  }
  saveTrackNumber();
  saveDiscNumber();
  dic.setText(QStringLiteral("AlbumArtist"), fieldText(Field::AlbumArtist));
  dic.setText(QStringLiteral("Composer"), fieldText(Field::Composer));
}

// --- apply to all ---

VXApplyAllItems VXEditorViewController::getApplyAllItems() {
  VXApplyAllItems items;
  auto on = [this](Field field) { return chks_.value(field)->isChecked(); };
  auto add = [&](Field field, const char *key) {
    // Adds one record per ticked box, carrying the box's text even when it is empty.
    if (on(field)) items << VXApplyAllItem::text(QLatin1String(key), fieldText(field));
  };
  add(Field::Artist, "Artist");
  add(Field::Album, "Album");
  add(Field::Date, "Date");
  add(Field::Genre, "Genre");
  add(Field::Publisher, "Publisher");
  add(Field::Copyright, "Copyright");
  add(Field::Comment, "Comment");
  add(Field::AlbumArtist, "AlbumArtist");
  add(Field::Composer, "Composer");
  if (on(Field::Title)) {
    VXApplyAllItem title = VXApplyAllItem::text(QMKField::Title, fieldText(Field::Title));
    // The record carries the use-file-name state along with this title.
    title.useFilename = chkUseFileName_->isChecked();
    items << title;
  }
  // The track record carries the total only: every file keeps its own number.
  add(Field::TotalTracks, "Track");
  if (on(Field::DiscNumber)) {
    const QString disc = composeNumber(fieldText(Field::DiscNumber), fieldText(Field::DiscTotal));
    // The composed disc string is also written into the shown file, so the record and the file
    // hold the same text.
    if (const QMKAudioFilePtr file = audioFile()) file->setDiscNumber(disc);
    items << VXApplyAllItem::text(QMKField::DiscNumber, disc);
  }
  add(Field::Grouping, "Grouping");
  add(Field::BPM, "BPM");
  add(Field::ReleaseTime, "ReleaseTime");
  return items;
}

// --- check boxes ---

void VXEditorViewController::unCheckAllButtons() {
  for (QCheckBox *chk : std::as_const(chks_)) chk->setChecked(false);
  chkUseFileName_->setChecked(false);
  // Unticking use-file-name also puts the Title box's text back to "Apply to all".
  refreshUseFlnChkState();
}

void VXEditorViewController::setChkBtnEnabled(bool enabled) {
  for (QCheckBox *chk : std::as_const(chks_)) chk->setEnabled(enabled);
  chkUseFileName_->setEnabled(enabled);
}

void VXEditorViewController::flushInterfaceChkButtons() {
  // Boxes are usable only while the host's list holds files, since otherwise there is nothing to
  // apply to.
  setChkBtnEnabled(mainCtl() && !mainCtl()->filteredItems().isEmpty());
}

void VXEditorViewController::somethingAfterSave() {
  // Ticks are cleared after every save, so applying to all has to be chosen again.
  unCheckAllButtons();
}
