/*
 * Runs the "Trusted Paths" preference pane, which lists the store's folders, lets the user add and
 * remove them, and holds the restore-library checkbox. The list is a view: every change goes to
 * VXTrustedPathStore, and reloadData() rebuilds the rows from the store. It is called on each
 * itemsChanged() signal and after each button action. commitEditing() makes the store write its
 * records and saves the checkbox to the user defaults.
 */
#include "prefs/VXTrustedPathViewCtl.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Localizer.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "prefs/VXTrustedPathStore.h"

const QString VXTrustedPathViewCtl::Identifier = QStringLiteral("TrustedViewController");
const QString VXTrustedPathViewCtl::Label = QStringLiteral("Trusted Paths");
const QString VXTrustedPathViewCtl::RestoreLibraryKey = QStringLiteral("RestoreLibraryAtStartKey");

namespace {
// A QPointer goes null when the pane is destroyed, so sharedInstance() then returns null.
QPointer<VXTrustedPathViewCtl> gShared;
}

VXTrustedPathViewCtl *VXTrustedPathViewCtl::sharedInstance() {
  return gShared.data();
}

VXTrustedPathViewCtl::VXTrustedPathViewCtl(QWidget *parent) : VXPreferencePane(parent) {
  setObjectName(Identifier);
  gShared = this;
  // Shadows QObject::tr so that every label text goes through Localizer.
  auto tr = [](const char *key) { return Localizer::tr(QLatin1String(key)); };

  auto *folders = new QGroupBox(tr("Folders the editor may read and write"), this);
  table_ = new QListWidget(folders);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  btnAdd_ = new QPushButton(QIcon::fromTheme(QStringLiteral("list-add")), tr("Add..."), folders);
  btnRemove_ =
      new QPushButton(QIcon::fromTheme(QStringLiteral("list-remove")), tr("Remove"), folders);
  connect(btnAdd_, &QPushButton::clicked, this, &VXTrustedPathViewCtl::addFolderDown);
  connect(btnRemove_, &QPushButton::clicked, this, &VXTrustedPathViewCtl::removeFolderDown);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(btnAdd_);
  buttons->addWidget(btnRemove_);
  buttons->addStretch(1);
  auto *folderLayout = new QVBoxLayout(folders);
  folderLayout->addWidget(table_, 1);
  folderLayout->addLayout(buttons);

  chkRestoreLibrary_ = new QCheckBox(tr("Open the library's files again at the next start"), this);
  // The checkbox starts from the stored default and is written back only in commitEditing().
  chkRestoreLibrary_->setChecked(UserDefaults::standard().boolForKey(RestoreLibraryKey));

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(folders, 1);
  layout->addWidget(chkRestoreLibrary_);

  VXTrustedPathStore &store = VXTrustedPathStore::sharedStore();
  // Connected before restoreAccess() so that a change it announces also refills the list.
  connect(&store, &VXTrustedPathStore::itemsChanged, this, &VXTrustedPathViewCtl::reloadData);
  // Loading the pane trusts the stored folders again (repeats are skipped).
  store.restoreAccess();
  // Also fills the list when restoreAccess() announced nothing; a second refill is harmless
  // because reloadData() clears first.
  reloadData();
}

VXTrustedPathViewCtl::~VXTrustedPathViewCtl() = default;

QString VXTrustedPathViewCtl::paneLabel() const {
  return Localizer::tr(Label);
}

QList<QUrl> VXTrustedPathViewCtl::aryItems() const {
  return VXTrustedPathStore::sharedStore().aryItems();
}

void VXTrustedPathViewCtl::addToBookmarkWithURL(const QUrl &url) {
  VXTrustedPathStore::sharedStore().addToBookmarkWithURL(url);
}

void VXTrustedPathViewCtl::addToBookmarkWithPath(const QString &path) {
  VXTrustedPathStore::sharedStore().addToBookmarkWithPath(path);
}

// Row i of the table is item i of aryItems(); removeFolderDown() relies on that order.
void VXTrustedPathViewCtl::reloadData() {
  table_->clear();
  for (const QUrl &url : aryItems()) table_->addItem(url.toLocalFile());
  // Remove is disabled while the list is empty.
  btnRemove_->setEnabled(table_->count() > 0);
}

void VXTrustedPathViewCtl::addFolderDown() {
  Prompter::Chooser chooser;
  chooser.canChooseFiles = false;
  chooser.canChooseDirectories = true;
  chooser.allowsMultipleSelection = true;
  chooser.parent = window();
  // Each chosen folder is added by path; the store adds each one once.
  for (const QString &folder : Prompter::shared().openFiles(chooser)) addToBookmarkWithPath(folder);
  reloadData();
}

void VXTrustedPathViewCtl::removeFolderDown() {
  QList<int> rows;
  for (const QListWidgetItem *item : table_->selectedItems()) rows << table_->row(item);
  if (rows.isEmpty()) return;
  // Rows are removed highest first so earlier removals do not shift later indices: with selected
  // rows 1 and 3 of five, row 3 goes and then row 1.
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  QList<QUrl> items = aryItems();
  for (int row : rows)
    if (row < items.size()) items.removeAt(row);
  VXTrustedPathStore::sharedStore().setAryItems(items);
  reloadData();
}

// Always returns true; the store's commit and the flag write report no failure here.
bool VXTrustedPathViewCtl::commitEditing() {
  VXTrustedPathStore::sharedStore().commit();
  UserDefaults::standard().setBool(chkRestoreLibrary_->isChecked(), RestoreLibraryKey);
  UserDefaults::standard().synchronize();
  return true;
}
