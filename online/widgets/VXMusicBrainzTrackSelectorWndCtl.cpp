/*
 * Shows the recordings of a search answer in a read-only table, one row each, and hands the user's
 * choice to a completion. beginWithData stores the answer and completion, fills the rows and opens
 * the window without blocking. Load, Cancel and every other way of closing all end in finish,
 * which runs the completion at most once per beginWithData, with the chosen recording or with
 * nothing. cellText reads a cell back by its column key rather than by position.
 */
#include "online/widgets/VXMusicBrainzTrackSelectorWndCtl.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "online/VXMBResultRow.h"
#include "platform/Localizer.h"

namespace {
// The keys cellText looks up; a key's position is its column, so this list and kTitles must keep
// the same length and order.
const QStringList kColumns = {"index",   "trackname", "length",  "artist",
                              "release", "date",      "country", "type"};
const QStringList kTitles = {"#",       "Track", "Length",  "Artist",
                             "Release", "Date",  "Country", "Type"};
}  // namespace

VXMusicBrainzTrackSelectorWndCtl::VXMusicBrainzTrackSelectorWndCtl(QWidget *parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("VXMusicBrainzTrackSelectorWndCtl"));
  setWindowTitle(Localizer::tr(QStringLiteral("Choose a Track")));
  setModal(true);
  // The column count comes from kColumns, which is why the values array in beginWithData must
  // follow the same order.
  table_ = new QTableWidget(0, int(kColumns.size()), this);
  QStringList titles;
  for (const QString &t : kTitles) titles << Localizer::tr(t);
  table_->setHorizontalHeaderLabels(titles);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setStretchLastSection(true);
  // A double-click acts as Load on the row that was clicked, since that row has just become
  // current.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { loadClicked(); });

  btnLoad_ = new QPushButton(Localizer::tr(QStringLiteral("Load")), this);
  // As the default button, Load is what Enter presses.
  btnLoad_->setDefault(true);
  auto *cancel = new QPushButton(Localizer::tr(QStringLiteral("Cancel")), this);
  connect(btnLoad_, &QPushButton::clicked, this, &VXMusicBrainzTrackSelectorWndCtl::loadClicked);
  connect(cancel, &QPushButton::clicked, this, &VXMusicBrainzTrackSelectorWndCtl::cancelClicked);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(btnLoad_);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(table_);
  layout->addLayout(buttons);
  resize(760, 320);
}

void VXMusicBrainzTrackSelectorWndCtl::beginWithData(const VXMBSearchAnswer &answer,
                                                     Completion completion) {
  // A completion left from an earlier round that never ran is replaced here and never called.
  answer_ = answer;
  completion_ = std::move(completion);
  // clearContents keeps the header labels set in the constructor; setRowCount then resizes to the
  // new answer.
  table_->clearContents();
  table_->setRowCount(int(answer_.recordings.size()));
  for (int row = 0; row < answer_.recordings.size(); ++row) {
    const VXMBResultRow r = VXMBResultRow::of(answer_.recordings[row]);
    // The first column is 1-based: table row 0 shows "1".
    const QString values[] = {QString::number(row + 1),
                              r.trackname,
                              r.length,
                              r.artist,
                              r.release,
                              r.date,
                              r.country,
                              r.type};
    for (int c = 0; c < kColumns.size(); ++c)
      table_->setItem(row, c, new QTableWidgetItem(values[c]));
  }
  table_->resizeColumnsToContents();
  // The first row is preselected so Load works at once; an empty answer leaves nothing selected.
  if (table_->rowCount() > 0) table_->selectRow(0);
  // open() shows the window modally and returns at once, unlike exec(), so the caller carries on
  // and the result arrives through the completion.
  open();
}

QString VXMusicBrainzTrackSelectorWndCtl::cellText(int row, const QString &column) const {
  // An unknown column key gives index -1 and an empty string, as does a row with no item.
  const int c = int(kColumns.indexOf(column));
  const QTableWidgetItem *item = c < 0 ? nullptr : table_->item(row, c);
  return item ? item->text() : QString();
}

void VXMusicBrainzTrackSelectorWndCtl::loadClicked() {
  // With no current row the first is taken; with an empty answer row 0 is not below the size, so
  // the completion receives nothing.
  const int row = table_->currentRow() >= 0 ? table_->currentRow() : 0;
  std::optional<VXMBRecording> chosen;
  if (row < answer_.recordings.size()) chosen = answer_.recordings[row];
  // The completion runs before the window closes; closing then goes through QDialog::done
  // directly, so the override does not call finish a second time.
  finish(chosen);
  QDialog::done(Accepted);
}

void VXMusicBrainzTrackSelectorWndCtl::cancelClicked() {
  // Calls the base done, skipping the override, then reports that nothing was chosen.
  QDialog::done(Rejected);
  finish(std::nullopt);
}

void VXMusicBrainzTrackSelectorWndCtl::done(int result) {
  // Closed by any other means (Escape, the window's close button): nothing is loaded.
  QDialog::done(result);
  finish(std::nullopt);
}

void VXMusicBrainzTrackSelectorWndCtl::finish(const std::optional<VXMBRecording> &recording) {
  // Taking the completion out before calling it makes any later finish a no-op, and lets the
  // completion call beginWithData and install a new one that is not then cleared.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(recording);
}
