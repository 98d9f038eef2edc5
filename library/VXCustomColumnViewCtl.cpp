/*
 * Builds a preferences pane with one check box per numbered column, laid out two per row, each box
 * carrying its column number in its "tag" property. The boxes are ticked from the stored column
 * list on construction and on Restore Defaults. checkedColumns reads them back in box order, and
 * commitEditing stores that list and posts the change notification only when it differs from what
 * is stored.
 */
#include "library/VXCustomColumnViewCtl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "library/VXColumnCatalog.h"
#include "library/VXLibraryViewController.h"
#include "library/VXStatusImages.h"
#include "platform/Localizer.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

VXCustomColumnViewCtl::VXCustomColumnViewCtl(QWidget *parent) : QWidget(parent) {
  setObjectName(identifier());
  auto *grid = new QGridLayout;
  const auto &table = VXColumnCatalog::numberedColumns();
  int i = 0;
  // Box i goes to row i / 2, column i % 2; for example, the fifth box (i = 4) lands at row 2,
  // column 0. A column without a catalog entry is titled with its raw identifier.
  for (auto it = table.constBegin(); it != table.constEnd(); ++it, ++i) {
    const VXColumnEntry *entry = VXColumnCatalog::entry(it.value());
    auto *box = new QCheckBox(entry ? entry->localizedTitle() : it.value(), this);
    // This number is the key that checkBox and checkedColumns look up, so it must stay equal to
    // the catalog's key for the box.
    box->setProperty("tag", it.key());
    boxes_.append(box);
    grid->addWidget(box, i / 2, i % 2);
  }
  auto *reset = new QPushButton(Localizer::tr(QStringLiteral("Restore Defaults")), this);
  connect(reset, &QPushButton::clicked, this, &VXCustomColumnViewCtl::resetDefault);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(reset);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(toolbarLabel(), this));
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);
  // The boxes are ticked here, so the pane shows the stored state before anything is committed.
  awakeFromNib();
}

QIcon VXCustomColumnViewCtl::toolbarImage() {
  return VXStatusImages::named(QStringLiteral("lib_add_column"));
}

QString VXCustomColumnViewCtl::toolbarLabel() {
  return Localizer::tr(QStringLiteral("Custom columns"));
}

QStringList VXCustomColumnViewCtl::getTagColumsFromDefaults() {
  return VXLibraryViewController::getColumnsFromUserdefaults();
}

void VXCustomColumnViewCtl::awakeFromNib() {
  QStringList columns = getTagColumsFromDefaults();
  // An empty stored list is treated the same as no stored list.
  if (columns.isEmpty()) columns = VXColumnCatalog::defaultColumns();
  refreshMtrixState(columns);
}

void VXCustomColumnViewCtl::refreshMtrixState(const QStringList &identifiers) {
  // Every box is cleared first, so a box ticked earlier does not stay ticked. Identifiers whose
  // number matches no box are skipped.
  for (QCheckBox *box : boxes_) box->setChecked(false);
  for (const QString &id : identifiers)
    if (QCheckBox *box = checkBox(VXColumnCatalog::numberOf(id))) box->setChecked(true);
}

void VXCustomColumnViewCtl::resetDefault() {
  refreshMtrixState(VXColumnCatalog::defaultColumns());
}

QStringList VXCustomColumnViewCtl::checkedColumns() const {
  QStringList out;
  for (QCheckBox *box : boxes_)
    if (box->isChecked())
      out.append(VXColumnCatalog::numberedColumns().value(box->property("tag").toInt()));
  return out;
}

bool VXCustomColumnViewCtl::ColumsChanged(const QStringList &a, const QStringList &b) {
  // The comparison depends on order: the same columns in a different order count as a change.
  return a != b;
}

bool VXCustomColumnViewCtl::commitEditing() {
  const QStringList columns = checkedColumns();
  if (ColumsChanged(columns, getTagColumsFromDefaults())) {
    UserDefaults::standard().setObject(columns, VXLibraryViewController::CustomColumnsDefKey);
    // Defaults are written out before the notification, so observers that read them see the new
    // list.
    UserDefaults::standard().synchronize();
    NotificationCenter::defaultCenter().post(VXCustomTagsColumnChangedNotification);
  }
  return true;
}

QCheckBox *VXCustomColumnViewCtl::checkBox(int number) const {
  // This is a linear search that returns the first box with the number, or null when no box has
  // it.
  for (QCheckBox *box : boxes_)
    if (box->property("tag").toInt() == number) return box;
  return nullptr;
}
