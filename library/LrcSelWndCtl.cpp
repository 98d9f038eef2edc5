/*
 * A modal dialog that lists lyric candidates and reports which one the user picked. choose keeps
 * one static instance per parent, fills it through flushWithArray, runs exec, then reads
 * exitStatus_ and selectedRow. doneDown sets the status to 1 only when a row is selected and
 * accepts; cancelDown sets it to 0 and rejects. Closing the window calls neither slot, so the 0
 * set by flushWithArray stands.
 */
#include "library/LrcSelWndCtl.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Localizer.h"

LrcSelWndCtl::LrcSelWndCtl(QWidget *parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LyricSelectWnd"));
  setWindowTitle(Localizer::tr(QStringLiteral("Choose Lyrics")));
  lblTip_ = new QLabel(this);
  lblTip_->setWordWrap(true);
  // Plain text, so markup in a title or artist is shown literally.
  lblTip_->setTextFormat(Qt::PlainText);
  table_ = new QTableWidget(0, 2, this);
  table_->setHorizontalHeaderLabels(
      {Localizer::tr(QStringLiteral("Title")), Localizer::tr(QStringLiteral("Artist"))});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A double-click takes the same path as Done.
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { doneDown(); });
  auto *buttons = new QDialogButtonBox(this);
  buttons->addButton(Localizer::tr(QStringLiteral("Done")), QDialogButtonBox::AcceptRole);
  buttons->addButton(Localizer::tr(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &LrcSelWndCtl::doneDown);
  connect(buttons, &QDialogButtonBox::rejected, this, &LrcSelWndCtl::cancelDown);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(lblTip_);
  layout->addWidget(table_);
  layout->addWidget(buttons);
  resize(480, 320);
}

int LrcSelWndCtl::choose(const QList<LRCSelectItem> &items, const QString &title,
                         const QString &artist, QWidget *parent) {
  // One chooser per window, kept for the next ambiguous search.
  static QPointer<LrcSelWndCtl> shared;
  // The QPointer goes null once the dialog is destroyed, for example together with its parent, and
  // a new one is then created. A different parent also gets a new dialog, and the old one stays
  // under its old parent.
  if (!shared || shared->parentWidget() != parent) shared = new LrcSelWndCtl(parent);
  shared->flushWithArray(items, title, artist);
  shared->exec();
  // The dialog may have been destroyed while exec ran.
  if (!shared) return -1;
  // -1 on Cancel, on window close, or on Done with no row selected.
  return shared->exitStatus() == 1 ? shared->selectedRow() : -1;
}

void LrcSelWndCtl::flushWithArray(const QList<LRCSelectItem> &items, const QString &title,
                                  const QString &artist) {
  aryItems_ = items;
  // Reset on every fill, so an earlier Done cannot carry over to a window closed this time.
  exitStatus_ = 0;
  lblTip_->setText(Localizer::trFormat(QStringLiteral("LyricSelTip"), title, artist));
  // setItem hands ownership of each new item to the table and replaces any item left from the
  // previous list.
  table_->setRowCount(int(items.size()));
  for (int row = 0; row < items.size(); ++row) {
    table_->setItem(row, 0, new QTableWidgetItem(items[row].title));
    table_->setItem(row, 1, new QTableWidgetItem(items[row].artist));
  }
  table_->clearSelection();
  // Row 0 is preselected, so Done without a click takes the first candidate.
  if (!items.isEmpty()) table_->selectRow(0);
}

int LrcSelWndCtl::selectedRow() const {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void LrcSelWndCtl::doneDown() {
  // Without a selection Done still closes the dialog, but it reads as no choice.
  exitStatus_ = selectedRow() >= 0 ? 1 : 0;
  accept();
}

void LrcSelWndCtl::cancelDown() {
  exitStatus_ = 0;
  reject();
}
