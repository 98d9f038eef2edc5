/*
 * Builds a scrolling grid of tag field rows, each with one control and an "Apply to all" box, both
 * kept in maps keyed by the row's field key. flushWithAudioItem and refreshViewCtl fill the
 * controls from the file's field dictionary through showRow, with showing_ set so that filling
 * does not count as an edit. User edits call markModified, and typing in a one-line field also
 * writes back at once. serializeToAudioItem writes only a file marked Modified; getApplyAllItems
 * writes unconditionally first and then reads the ticked boxes in recordOrder_. The rating row is
 * written back only after a star was picked (ratingTouched_).
 */
#include "editing/VXTagFieldsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "editing/VXEditorHost.h"
#include "editing/VXRatingScale.h"
#include "platform/Localizer.h"
#include "tagmodel/QMKFormatSupport.h"

namespace {

// The rating pop-up: opening its list counts as an edit of the file.
class RatingPopup : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Runs before the list opens; buildUi sets it to markModified, so merely opening the rating list
  // marks the file modified, even when nothing is picked.
  std::function<void()> onPopup;
  void showPopup() override {
    if (onPopup) onPopup();
    QComboBox::showPopup();
  }
};

// Turns a null QString into an empty, non-null one and leaves any other text as it is, so every
// value this pane reads back is non-null.
QString nonNull(const QString &text) {
  return text.isNull() ? QStringLiteral("") : text;
}

}  // namespace

VXTagFieldsPane::VXTagFieldsPane(const QList<Row> &rows, const QStringList &recordOrder,
                                 int columns, QWidget *parent)
    : VXBaseTabItemViewCtl(parent), rows_(rows), recordOrder_(recordOrder) {
  buildUi(columns);
}

void VXTagFieldsPane::buildUi(int columns) {
  auto *content = new QWidget(this);
  auto *grid = new QGridLayout(content);
  // Ceiling division, so the rows fill the columns top to bottom: 7 rows in 2 columns give 4 per
  // column, with rows 0–3 in the first column and 4–6 in the second. columns must be positive.
  const int perColumn = int((rows_.size() + columns - 1) / columns);
  for (int i = 0; i < rows_.size(); ++i) {
    const Row &row = rows_.at(i);
    QWidget *control = nullptr;
    switch (row.kind) {
      case Kind::Text: {
        auto *edit = new QLineEdit(content);
        // textEdited fires only on typing, not on setText, so showing a file never marks it
        // modified.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { controlTextDidChange(edit); });
        control = edit;
        break;
      }
      case Kind::MultiLine: {
        auto *edit = new QPlainTextEdit(content);
        edit->setTabChangesFocus(true);
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 4);
        // textChanged also fires on setPlainText, so the showing_ guard keeps refreshViewCtl from
        // marking the file modified.
        connect(edit, &QPlainTextEdit::textChanged, this, [this] {
          if (!showing_) textDidChange();
        });
        control = edit;
        break;
      }
      case Kind::Combo: {
        auto *combo = new QComboBox(content);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // Typing in the combo's own line edit behaves like a one-line text row: it marks the file
        // and writes it back at once.
        connect(combo->lineEdit(), &QLineEdit::textEdited, this,
                [this, combo] { controlTextDidChange(combo); });
        // activated fires only on a user's pick from the list; such a pick only marks the file,
        // and it is written on the next serialize.
        connect(combo, &QComboBox::activated, this,
                [this, combo] { comboBoxSelectionDidChange(combo); });
        control = combo;
        break;
      }
      case Kind::Check: {
        auto *chk = new QCheckBox(content);
        // clicked is not emitted by setChecked, so showRow and unCheckAllButtons never mark the
        // file.
        connect(chk, &QCheckBox::clicked, this, &VXTagFieldsPane::markModified);
        control = chk;
        break;
      }
      case Kind::Rating: {
        auto *popup = new RatingPopup(content);
        // Index 0 is the blank "no rating" entry and index n is n stars, so the current index is
        // the star count that text() reports.
        popup->addItem(QString());
        for (int stars = 1; stars <= VXRatingScale::kMaxStars; ++stars)
          popup->addItem(Localizer::format(QStringLiteral("%d Star"), stars));
        popup->onPopup = [this] { markModified(); };
        connect(popup, &QComboBox::activated, this, [this] {
          ratingTouched_ = true;
          markModified();
        });
        control = popup;
        break;
      }
    }
    // Field keys should be unique: a repeated key replaces the earlier control and box in
    // controls_ and chks_, while both stay in the grid.
    control->setObjectName(row.key);
    controls_.insert(row.key, control);
    auto *chk = new QCheckBox(Localizer::tr(QStringLiteral("Apply to all")), content);
    chk->setObjectName(row.key + QStringLiteral("ApplyAll"));
    connect(chk, &QCheckBox::clicked, this, [this, chk] { saveAllChkDown(chk); });
    chks_.insert(row.key, chk);

    const int line = i % perColumn;
    const int col = (i / perColumn) * 3;
    auto *label = new QLabel(Localizer::tr(QLatin1String(row.label)), content);
    label->setBuddy(control);
    grid->addWidget(label, line, col, row.kind == Kind::MultiLine ? Qt::AlignTop : Qt::Alignment());
    grid->addWidget(control, line, col + 1);
    grid->addWidget(chk, line, col + 2);
    // Only the control columns stretch, so labels and boxes keep their natural width.
    grid->setColumnStretch(col + 1, 1);
  }
  // A stretch row below the last line keeps the rows packed at the top when the pane is taller
  // than its content.
  grid->setRowStretch(perColumn, 1);

  auto *scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
}

// --- widgets ---

QLineEdit *VXTagFieldsPane::lineEdit(const QString &key) const {
  // A combo row gives its embedded line edit. A row of any other kind gives null, as do the other
  // accessors when the kind does not match.
  QWidget *c = controls_.value(key);
  if (auto *combo = qobject_cast<QComboBox *>(c)) return combo->lineEdit();
  return qobject_cast<QLineEdit *>(c);
}

QPlainTextEdit *VXTagFieldsPane::textEdit(const QString &key) const {
  return qobject_cast<QPlainTextEdit *>(controls_.value(key));
}

QComboBox *VXTagFieldsPane::combo(const QString &key) const {
  return qobject_cast<QComboBox *>(controls_.value(key));
}

QCheckBox *VXTagFieldsPane::valueChk(const QString &key) const {
  return qobject_cast<QCheckBox *>(controls_.value(key));
}

QCheckBox *VXTagFieldsPane::applyAllChk(const QString &key) const {
  return chks_.value(key);
}

QList<QCheckBox *> VXTagFieldsPane::applyAllChks() const {
  return chks_.values();
}

// Finds the row's kind by a linear scan. An unknown key returns a null string. A flag reads "1" or
// "", and the rating reads its index, from 0 to kMaxStars.
QString VXTagFieldsPane::text(const QString &key) const {
  for (const Row &row : rows_) {
    if (row.key != key) continue;
    QWidget *c = controls_.value(key);
    switch (row.kind) {
      case Kind::Text:
        return nonNull(static_cast<QLineEdit *>(c)->text());
      case Kind::MultiLine:
        return nonNull(static_cast<QPlainTextEdit *>(c)->toPlainText());
      case Kind::Combo:
        return nonNull(static_cast<QComboBox *>(c)->currentText());
      case Kind::Check:
        return static_cast<QCheckBox *>(c)->isChecked() ? QStringLiteral("1") : QStringLiteral("");
      case Kind::Rating:
        return QString::number(static_cast<QComboBox *>(c)->currentIndex());
    }
  }
  return QString();
}

void VXTagFieldsPane::fillComboList(const QString &key, const QStringList &items) {
  QComboBox *c = combo(key);
  if (!c) return;
  // clear() drops the edit text, so it is saved first and restored afterwards. setEditText does
  // not emit textEdited, so a refill does not mark the file.
  const QString current = c->currentText();
  c->clear();
  c->addItems(items);
  c->setEditText(current);
}

// --- showing a file ---

void VXTagFieldsPane::flushWithAudioItem(const QMKAudioFilePtr &file) {
  VXBaseTabItemViewCtl::flushWithAudioItem(file);
  refreshViewCtl();
}

void VXTagFieldsPane::refreshViewCtl() {
  const QMKAudioFilePtr file = audioFile();
  // With no file, every control is blanked instead.
  if (!file) {
    clearEdittingFields();
    return;
  }
  showing_ = true;
  for (const Row &row : rows_) showRow(row, file.get());
  showing_ = false;
  // The shown rating now matches the file again, and the apply-all boxes start unticked for each
  // file shown.
  ratingTouched_ = false;
  unCheckAllButtons();
  flushChkBtnsEnableState();
}

void VXTagFieldsPane::clearEdittingFields() {
  showing_ = true;
  for (const Row &row : rows_) showRow(row, nullptr);
  showing_ = false;
  ratingTouched_ = false;
  unCheckAllButtons();
  flushChkBtnsEnableState();
}

void VXTagFieldsPane::showRow(const Row &row, const QMKAudioFile *file) {
  // With no file, the value is a null string, and the rating falls back to index 0.
  const QString value = file ? file->dicReadInfo().text(row.key) : QString();
  QWidget *c = controls_.value(row.key);
  QString shownText;
  // Only non-empty values go through the display conversion; an empty value shows as empty text.
  if (!value.isEmpty())
    shownText = row.converted ? QMKAudioFile::convertStringToGEncoding(value) : value;
  switch (row.kind) {
    case Kind::Text:
      static_cast<QLineEdit *>(c)->setText(shownText);
      break;
    case Kind::MultiLine:
      static_cast<QPlainTextEdit *>(c)->setPlainText(shownText);
      break;
    case Kind::Combo:
      static_cast<QComboBox *>(c)->setEditText(shownText);
      break;
    case Kind::Check:
      static_cast<QCheckBox *>(c)->setChecked(QMKFormatSupport::boolValue(value));
      break;
    case Kind::Rating:
      // VXRatingScale turns the file's stored value, in its own scale, into a star index.
      static_cast<QComboBox *>(c)->setCurrentIndex(
          file ? VXRatingScale::starsForStoredValue(*file, value) : 0);
      break;
  }
}

// --- writing back ---

void VXTagFieldsPane::markModified() {
  // Does nothing when no file is shown.
  if (const QMKAudioFilePtr file = audioFile()) file->setStatus(QMKAudioFile::Modified);
}

void VXTagFieldsPane::serializeToAudioItem() {
  const QMKAudioFilePtr file = audioFile();
  if (file && file->status() == QMKAudioFile::Modified) forceSerializeToAudioItem();
}

void VXTagFieldsPane::forceSerializeToAudioItem() {
  const QMKAudioFilePtr file = audioFile();
  if (!file) return;
  // A reference, so the writes below change the file's dictionary in place.
  QMKFieldDictionary &dic = file->dicReadInfo();
  for (const Row &row : rows_) {
    if (row.kind == Kind::Rating) {
      // Untouched, the stored rating stays exactly as read, in whatever scale it came.
      if (ratingTouched_)
        dic.setText(row.key, VXRatingScale::storedValueForStars(*file, text(row.key).toInt()));
      continue;
    }
    // Every non-rating row is overwritten with its control's current value, even when it was not
    // edited.
    dic.setText(row.key, text(row.key));
  }
}

VXApplyAllItems VXTagFieldsPane::getApplyAllItems() {
  // Writes first, even when the file is not marked Modified, so the records below read exactly the
  // values now stored.
  forceSerializeToAudioItem();
  VXApplyAllItems items;
  const QMKAudioFilePtr file = audioFile();
  if (!file) return items;
  for (const QString &key : recordOrder_) {
    QCheckBox *chk = chks_.value(key);
    if (!chk || !chk->isChecked()) continue;
    // A rating record carries the star count, not the stored text, since stored values differ by
    // the file's rating scale.
    if (dynamic_cast<RatingPopup *>(controls_.value(key)))
      items << VXApplyAllItem::stars(key, text(key).toInt());
    else
      items << VXApplyAllItem::text(key, nonNull(file->dicReadInfo().text(key)));
  }
  return items;
}

// --- check boxes ---

void VXTagFieldsPane::unCheckAllButtons() {
  // setChecked does not emit clicked, so unticking here never reaches saveAllChkDown.
  for (QCheckBox *chk : std::as_const(chks_)) chk->setChecked(false);
}

void VXTagFieldsPane::setChkBtnEnabled(bool enabled) {
  for (QCheckBox *chk : std::as_const(chks_)) chk->setEnabled(enabled);
}

void VXTagFieldsPane::flushChkBtnsEnableState() {
  // The boxes are enabled only when a main controller exists and its filtered list is non-empty.
  setChkBtnEnabled(mainCtl() && !mainCtl()->filteredItems().isEmpty());
}

// --- editing events ---

void VXTagFieldsPane::controlTextDidChange(QWidget *) {
  // The file was just marked, so the write happens at once whenever a file is shown.
  markModified();
  serializeToAudioItem();
}

void VXTagFieldsPane::textDidChange() {
  markModified();
}

void VXTagFieldsPane::comboBoxSelectionDidChange(QComboBox *) {
  markModified();
}
