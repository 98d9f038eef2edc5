/*
 * Runs the library window: the list of audio files (aryItems_), the search field, the sort and
 * column buttons, and the table showing either the whole list or the search result. Each import
 * call gets a worker thread that expands the paths, claims each path in a shared index and queues
 * the files it reads in a mutex-guarded outbox. A 40 ms timer drains these outboxes into aryItems_
 * on the main thread, and a posted finishImport ends each job. Selection changes reach the
 * delegate unless suppressSelectionNotify_ is non-zero; commands that reshape the list record the
 * selected files, change the list, reload and select those files again. buildUi must run before
 * the search and sort menus are configured.
 */
#include "library/VXLibraryViewController.h"

#include <sys/stat.h>

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMutex>
#include <QSet>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "compnents/Shared/GlobalFun.h"
#include "library/MyTableHeaderView.h"
#include "library/MyTableView.h"
#include "library/VXColumnCatalog.h"
#include "library/VXImportPathIndex.h"
#include "library/VXLibraryColumns.h"
#include "library/VXLibraryLog.h"
#include "library/VXLibrarySearchSort.h"
#include "library/VXLibraryUtils.h"
#include "library/VXLibraryViewControllerDelegate.h"
#include "library/VXLoadingWndCtl.h"
#include "library/VXSegmentedControl.h"
#include "library/VXStatusImages.h"
#include "platform/Desktop.h"
#include "platform/Localizer.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "prefs/VXTrustedPathStore.h"
#include "tagmodel/QMKAudioFileMgr.h"

const QString VXLibraryViewController::SearchTypeKey = QStringLiteral("SearchType");
const QString VXLibraryViewController::CustomColumnsDefKey = QStringLiteral("CustomColumnsDefKey");
const QString VXLibraryViewController::LastImportFolderKey = QStringLiteral("LastImportFolderKey");
const QString VXLibraryViewController::CustomColumnsWidthCacheKey =
    QStringLiteral("CustomColumnsWidthCacheKey");

// Held by the controller and by every import job through shared_ptr: the cancel flag the workers
// poll and the path index they claim paths in.
struct VXLibraryViewController::Shared {
  std::atomic<bool> bLoadCanceled{false};
  VXImportPathIndex index;
};

// The state of one import call, shared between its worker thread and the main thread.
struct VXLibraryViewController::ImportJob {
  struct Pending {
    QMKAudioFilePtr item;
    double fraction;
  };
  QStringList paths;
  // -1 means append. A non-negative value is advanced after each batch, so later batches land
  // after earlier ones.
  int index = -1;  // next insertion position; main thread only
  std::shared_ptr<Shared> shared;
  std::function<void(int, const QString &)> hook;
  QPointer<VXLibraryViewController> ctl;  // read on the main thread only
  std::thread thread;
  // Incremented by the worker and read by finishImport after the thread has been joined.
  std::atomic<int> duplicates{0};
  bool keepMissing = false;  // remembered files: a vanished one is listed as missing
  // Guards only outbox, which the worker appends to and drainImport empties.
  QMutex mutex;
  QList<Pending> outbox;
};

// Used both to list directories during import and to filter the open dialog.
const QStringList &VXLibraryViewController::audioExtensions() {
  // "opus" last: Opus files are Ogg streams the Ogg reader opens.
  static const QStringList list = {"mp3", "flac", "m4a", "flac", "ape", "ogg", "oga", "ogv", "aiff",
                                   "mp4", "wav",  "asf", "mkv",  "dsf", "dff", "dsd", "opus"};
  return list;
}

VXLibraryViewController::VXLibraryViewController(QWidget *parent)
    : QWidget(parent),
      shared_(std::make_shared<Shared>()),
      columns_(std::make_unique<VXLibraryColumns>(*this)),
      searchSort_(std::make_unique<VXLibrarySearchSort>(*this)) {
  // buildUi comes first because configureSearchMenu and configureSortMenu use searchField_,
  // searchMenuAction_ and btnSort_, which it creates.
  initializeCategory();
  buildUi();

  loadWndCtl_ = new VXLoadingWndCtl(this);
  searchSort_->configureSearchMenu();
  searchSort_->configureSortMenu();
  buildTablePopMenu();

  // Combines a burst of status notices into one reload, 200 ms after the last one.
  statusReloadTimer_.setSingleShot(true);
  statusReloadTimer_.setInterval(200);
  connect(&statusReloadTimer_, &QTimer::timeout, this, &VXLibraryViewController::reloadData);
  // Each keystroke restarts this timer, so the search runs once typing pauses for 250 ms.
  searchTimer_.setSingleShot(true);
  searchTimer_.setInterval(250);
  connect(&searchTimer_, &QTimer::timeout, this, &VXLibraryViewController::searchKeywordChanged);
  // Read files reach the table a few times a second: inserting and repainting per file
  // would take the processor from the import itself.
  importDrainTimer_.setInterval(40);
  connect(&importDrainTimer_, &QTimer::timeout, this, [this] {
    // Only jobs whose thread has not been joined are drained. finishImport joins the thread and
    // does the final drain itself.
    for (const auto &job : jobs_)
      if (job->thread.joinable()) drainImport(job);
  });

  auto &center = NotificationCenter::defaultCenter();
  center.addObserver(
      this, VXAudioItemStatusChangeNotification,
      [this](const QString &, void *, const QVariantMap &) { audioStatusChanged(); });
  // The start of playback reloads the table's values.
  center.addObserver(this, QStringLiteral("MCAudioPlayerPlayStartNotify"),
                     [this](const QString &, void *, const QVariantMap &) { reloadData(); });

  // Columns: width cache, header delegate, column menu, chooser notification, then the set-up.
  columns_->attach();
  center.addObserver(this, VXCustomTagsColumnChangedNotification,
                     [this](const QString &, void *, const QVariantMap &) { columsDidChanged(); });
  setUpTableColumnsWithStartUp();
  notifyContentChange();
}

// Observers are removed first, so no notification runs during teardown. The cancel flag stops each
// worker at its next check, and the destructor then waits for every thread still joinable.
VXLibraryViewController::~VXLibraryViewController() {
  NotificationCenter::defaultCenter().removeObserver(this);
  shared_->bLoadCanceled = true;
  for (auto &job : jobs_)
    if (job->thread.joinable()) job->thread.join();
}

void VXLibraryViewController::buildUi() {
  searchField_ = new QLineEdit(this);
  searchField_->setClearButtonEnabled(true);
  searchField_->setObjectName(QStringLiteral("librarySearchField"));
  // The leading icon also opens the search category menu, through the connection made in
  // configureSearchMenu.
  searchMenuAction_ =
      searchField_->addAction(QIcon::fromTheme(QStringLiteral("edit-find"),
                                               VXStatusImages::named(QStringLiteral("search"))),
                              QLineEdit::LeadingPosition);
  // Typing restarts the debounce timer, while Return searches at once.
  connect(searchField_, &QLineEdit::textChanged, this, [this] { searchTimer_.start(); });
  connect(searchField_, &QLineEdit::returnPressed, this,
          &VXLibraryViewController::searchKeywordChanged);

  btnSort_ = new QToolButton(this);
  btnSort_->setIcon(VXStatusImages::named(QStringLiteral("lib_sort_asend")));
  btnSort_->setPopupMode(QToolButton::InstantPopup);
  btnSort_->setToolTip(Localizer::tr(QStringLiteral("Sort")));
  btnSort_->setAutoRaise(true);

  btnColumns_ = new QToolButton(this);
  btnColumns_->setIcon(VXStatusImages::named(QStringLiteral("lib_add_column")));
  btnColumns_->setToolTip(Localizer::tr(QStringLiteral("Custom columns")));
  btnColumns_->setAutoRaise(true);
  // The columns button opens the column menu through sortBtnDown.
  connect(btnColumns_, &QToolButton::clicked, this, &VXLibraryViewController::sortBtnDown);

  tableView_ = new MyTableView(this);
  header_ = new MyTableHeaderView(tableView_);
  tableView_->setHorizontalHeader(header_);
  header_->setSortIndicatorShown(false);
  model_ = new VXLibraryTableModel(this);
  // The model starts on aryItems_, with the Status and Number columns ahead of the catalogue's
  // default columns.
  model_->setList(&aryItems_);
  model_->setColumns(QStringList{VXColumnCatalog::StatusColumn, VXColumnCatalog::NumberColumn} +
                     VXColumnCatalog::defaultColumns());
  tableView_->setModel(model_);
  header_->resizeSection(0, 24);
  header_->resizeSection(1, 40);
  // Sections 0 and 1 are Status and Number. Every other column takes its catalogue width, or 80
  // when the catalogue has no entry.
  for (int c = 2; c < model_->columnCount(); ++c) {
    const VXColumnEntry *e = VXColumnCatalog::entry(model_->columnIdentifier(c));
    header_->resizeSection(c, e ? e->defaultWidth : 80);
  }

  // The dragged rows are remembered for tableViewAcceptDrop, which moves them.
  model_->onDragRows = [this](const QList<int> &rows) { draggingIndexset_ = rows; };
  model_->canAcceptDrop = [this](const QMimeData *data) {
    // An internal drag is accepted only while its rows are known. An external drag needs at least
    // one local file URL.
    if (data->hasFormat(VXLibraryTableModel::TableSortDragType))
      return !draggingIndexset_.isEmpty();
    if (!data->hasUrls()) return false;
    for (const QUrl &u : data->urls())
      if (u.isLocalFile()) return true;
    return false;
  };
  model_->acceptDrop = [this](const QMimeData *data, int row) {
    return tableViewAcceptDrop(data, row);
  };

  tableView_->onDeleteKey = [this] { deleteFileDown(); };
  tableView_->onSpaceKey = [this] { spaceKeyDown(); };
  tableView_->menuForRightClick = [this] { return menuForRightClick(); };
  // The view is told that files are hidden whenever a search is active and the library is not
  // empty.
  tableView_->hasHiddenFiles = [this] { return isSearchActive() && !aryItems_.isEmpty(); };
  tableView_->onHelp = [this] {
    if (delegate_) delegate_->getHelpDown();
  };
  connect(tableView_, &QTableView::doubleClicked, this,
          [this](const QModelIndex &) { tableViewDoubleClicked(); });
  // Selection changes made while the controller reselects files are silenced by the counter.
  connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (suppressSelectionNotify_ == 0) notifySelectionChanged();
  });
  connect(header_, &QHeaderView::sectionClicked, searchSort_.get(),
          &VXLibrarySearchSort::headerSectionClicked);
  connect(model_, &QAbstractItemModel::modelReset, tableView_,
          [this] { tableView_->refreshState(false); });
  connect(model_, &QAbstractItemModel::rowsInserted, tableView_,
          [this] { tableView_->refreshState(false); });

  auto *top = new QHBoxLayout;
  top->setContentsMargins(4, 4, 4, 2);
  top->addWidget(searchField_, 1);
  top->addWidget(btnSort_);
  top->addWidget(btnColumns_);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(top);
  layout->addWidget(tableView_, 1);
}

void VXLibraryViewController::setSegmentCtl(VXSegmentedControl *segmentCtl) {
  segmentCtl_ = segmentCtl;
  updateSegments();
}

std::atomic<bool> &VXLibraryViewController::bLoadCanceled() {
  return shared_->bLoadCanceled;
}

// Null pointers are dropped, and the path index is rebuilt from the new list before the search and
// the table follow it.
void VXLibraryViewController::setAryItems(const QMKAudioFileList &items) {
  aryItems_.clear();
  for (const auto &item : items)
    if (item) aryItems_.append(item);
  shared_->index.rebuild(aryItems_);
  applySearch();
  reloadData();
  notifyContentChange();
}

void VXLibraryViewController::setPlayingFile(const QMKAudioFilePtr &file) {
  playingFile_ = file;
  model_->setPlayingFile(file.get());
}

// ---------------------------------------------------------------------------------------
// Import

void VXLibraryViewController::loadMediasWithPaths(const QStringList &paths, int index) {
  startImport(paths, index, false);
}

void VXLibraryViewController::restoreMediasWithPaths(const QStringList &paths) {
  startImport(paths, -1, true);
}

void VXLibraryViewController::startImport(const QStringList &paths, int index, bool keepMissing) {
  // Clearing the flag lets a new import run after an earlier cancel.
  shared_->bLoadCanceled = false;
  // Paths can change outside an import (rename), so the index starts from the library.
  shared_->index.rebuild(aryItems_);
  // Jobs whose thread was joined on completion are done with.
  jobs_.erase(std::remove_if(jobs_.begin(), jobs_.end(),
                             [](const auto &j) { return !j->thread.joinable(); }),
              jobs_.end());
  auto job = std::make_shared<ImportJob>();
  job->paths = paths;
  job->index = index;
  job->shared = shared_;
  job->hook = importWillReadHook;
  job->ctl = this;
  job->keepMissing = keepMissing;
  // The job is counted and registered before its thread starts, so both the drain timer and
  // finishImport find it.
  ++importsRunning_;
  jobs_.push_back(job);
  importDrainTimer_.start();
  // The thread holds its own shared_ptr, so the job lives as long as either side uses it.
  job->thread = std::thread([job] { runImport(job); });
  loadWndCtl_->startLoading(Localizer::tr(QStringLiteral("ImportingPrgTip")), window());
}

namespace {

// Flattens the given paths into a list of files. Directories are listed for audio extensions, and
// each listed directory is added to the trusted path store.
QStringList expandPaths(const QStringList &paths, const std::atomic<bool> &canceled,
                        bool keepMissing) {
  QStringList out;
  for (const QString &path : paths) {
    // A cancel while a large tree is being listed stops the import before any file.
    if (canceled) break;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat does not follow symbolic links, so a link to a directory is kept as a single path and
    // not listed. When the call fails, the errno text is logged; remembered paths are kept so they
    // can show as missing, and other paths are dropped.
    if (::lstat(native.constData(), &st) != 0) {
      const std::string reason = std::error_code(errno, std::generic_category()).message();
      qCDebug(lcLibrary, "lstat error: %s: %s", native.constData(), reason.c_str());
      if (keepMissing) out.append(path);
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      out += GlobalFun::fileListAtDirenctory(path, VXLibraryViewController::audioExtensions());
      VXTrustedPathStore::sharedStore().addToBookmarkWithURL(QUrl::fromLocalFile(path));
    } else {
      out.append(path);
    }
  }
  return out;
}

}  // namespace

// Runs on the import thread. Touches only the job, the shared index and the file objects it
// creates; everything else happens in posted main-thread steps.
void VXLibraryViewController::runImport(std::shared_ptr<ImportJob> job) {
  Shared &shared = *job->shared;
  const QStringList expanded = expandPaths(job->paths, shared.bLoadCanceled, job->keepMissing);
  const int total = int(expanded.size());
  // Holds the first index of each path, used for progress. Of four paths, the third gives the
  // fraction 3/4 = 0.75.
  QHash<QString, int> firstPosition;
  firstPosition.reserve(total);
  for (int i = 0; i < total; ++i)
    if (!firstPosition.contains(expanded[i])) firstPosition.insert(expanded[i], i);

  for (int i = 0; i < total; ++i) {
    if (shared.bLoadCanceled) break;
    const QString &path = expanded[i];
    // The claim fails for a path already in the index, including one taken by another running job
    // or earlier in this list; such a path is counted as a duplicate.
    if (!shared.index.claim(path)) {
      qCDebug(lcLibrary, "already exsist...%s", qUtf8Printable(path));
      ++job->duplicates;
      continue;
    }
    // The hook is called with the path's index and the path before the file is read.
    if (job->hook) job->hook(i, path);
    QMKAudioFilePtr item = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    // During a restore, an unreadable file becomes an empty placeholder marked Missing, so
    // remembered entries stay listed.
    if (!item && job->keepMissing) {
      item = QMKAudioFileMgr::makeAudioFile(QString(), QMKAudioFile::None);
      item->setFilePath(path);
      item->setStatus(QMKAudioFile::Missing);
    }
    if (!item) {
      // The claim is released so that a later import can try the path again.
      shared.index.release(path);
      qCDebug(lcLibrary, "load %s failed!", qUtf8Printable(path));
      continue;
    }
    const double fraction = double(firstPosition.value(path, i) + 1) / total;
    // The lock is held only for the append, and drainImport swaps out the whole outbox at once.
    QMutexLocker lock(&job->mutex);
    job->outbox.append({std::move(item), fraction});
  }
  // finishImport runs on the main thread only if the controller pointer is still set.
  MainThread::post([job] {
    if (job->ctl) job->ctl->finishImport(job);
  });
}

void VXLibraryViewController::drainImport(const std::shared_ptr<ImportJob> &job) {
  QList<ImportJob::Pending> batch;
  {
    QMutexLocker lock(&job->mutex);
    // The swap is the only work done under the lock, so the worker waits briefly at most.
    batch.swap(job->outbox);
  }
  if (batch.isEmpty()) return;
  const int count = int(batch.size());
  const int n = int(aryItems_.size());
  // Appends when index is -1 or past the end. Otherwise, with index 0, a batch of 3 fills rows 0-2
  // and index becomes 3.
  const bool append = job->index < 0 || job->index > n;
  const int pos = append ? n : job->index;
  auto insert = [&] {
    if (append) {
      aryItems_.reserve(n + count);
      for (const auto &p : batch) aryItems_.append(p.item);
    } else {
      // Room is made with null pointers and then filled, which keeps the batch's order.
      aryItems_.insert(pos, count, QMKAudioFilePtr());
      for (int k = 0; k < count; ++k) aryItems_[pos + k] = batch[k].item;
    }
  };
  // The selection is captured before the list changes so the same files can be selected again.
  const QMKAudioFileList selected = selectedItems();
  const QMKAudioFilePtr current = selectedItem();
  // When the model shows aryItems_ and no search is active, the new rows are announced to the
  // view. Otherwise the list changes silently, and finishImport's search reload shows the files.
  ++suppressSelectionNotify_;
  // While a search is active the new files show up when it is re-applied at the end.
  if (!isSearchActive() && model_->list() == &aryItems_)
    model_->insertRowsOf(pos, count, insert);
  else
    insert();
  // Inserted rows move the selection with its files; a table that had to be reset instead
  // forgot it.
  if (!selected.isEmpty() && selectedRows().size() != selected.size())
    selectFiles(selected, current);
  --suppressSelectionNotify_;
  if (!append) job->index += count;
  // Each inserted file's path is committed in the index only after the file is in aryItems_.
  for (const auto &p : batch) shared_->index.commit(p.item->filePath());
  const auto &last = batch.last();
  // The progress text and fraction come from the last file in the batch.
  loadWndCtl_->updateProgress(
      Localizer::format(QStringLiteral("Loading \"%@\""), last.item->filePath()), last.fraction);
}

void VXLibraryViewController::finishImport(const std::shared_ptr<ImportJob> &job) {
  if (job->thread.joinable()) job->thread.join();
  drainImport(job);  // what the worker read since the last tick
  // Another import may still be running and showing the same sheet.
  if (--importsRunning_ == 0) {
    importDrainTimer_.stop();
    loadWndCtl_->endLoading();
  }
  const int duplicates = job->duplicates;
  if (duplicates > 0 && delegate_)
    delegate_->postBottomNotification(Localizer::trFormat(
        QStringLiteral("%ld file(s) not imported because dumplicate found!"), duplicates));
  // Re-applies the search and reloads, so a filtered table shows the imported files.
  searchKeywordChanged();
  notifyContentChange();
  emit importFinished();
}

void VXLibraryViewController::importDown() {
  Prompter::Chooser chooser;
  chooser.canChooseFiles = true;
  chooser.canChooseDirectories = true;
  chooser.allowsMultipleSelection = true;
  chooser.allowedExtensions = audioExtensions();
  // Each extension is listed once for the chooser.
  chooser.allowedExtensions.removeDuplicates();
  chooser.parent = window();
  chooser.directory = UserDefaults::standard().stringForKey(LastImportFolderKey);
  const QStringList paths = Prompter::shared().openFiles(chooser);
  if (paths.isEmpty()) return;
  // The folder of the first chosen path becomes the dialog's starting folder next time.
  UserDefaults::standard().setString(QFileInfo(paths.first()).absolutePath(), LastImportFolderKey);
  // Index 0 puts the chosen files at the top of the library.
  loadMediasWithPaths(paths, 0);
}

// ---------------------------------------------------------------------------------------
// Selection

QList<int> VXLibraryViewController::selectedRows() const {
  QList<int> rows;
  // Each selection range is expanded row by row, then the rows are sorted and deduplicated.
  const auto ranges = tableView_->selectionModel()->selection();
  for (const QItemSelectionRange &r : ranges)
    for (int row = r.top(); row <= r.bottom(); ++row) rows.append(row);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int VXLibraryViewController::selectedRow() const {
  const QModelIndex current = tableView_->selectionModel()->currentIndex();
  // The current index wins if its row is selected. Otherwise the last selected row is used, or -1
  // when nothing is selected.
  if (current.isValid() && tableView_->selectionModel()->isRowSelected(current.row(), {}))
    return current.row();
  const QList<int> rows = selectedRows();
  return rows.isEmpty() ? -1 : rows.last();
}

void VXLibraryViewController::selectRows(const QList<int> &rowsIn) {
  QList<int> rows;
  const int count = model_->rowCount();
  for (int r : rowsIn)
    if (r >= 0 && r < count) rows.append(r);
  std::sort(rows.begin(), rows.end());
  QItemSelection selection;
  const int lastColumn = std::max(0, model_->columnCount() - 1);
  // Consecutive rows are grouped into one range each: {2,3,4,7} gives ranges 2-4 and 7-7. The <=
  // test absorbs repeated rows.
  for (int i = 0; i < rows.size();) {
    int j = i;
    while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1) ++j;
    selection.select(model_->index(rows[i], 0), model_->index(rows[j], lastColumn));
    i = j + 1;
  }
  auto *sm = tableView_->selectionModel();
  // ClearAndSelect with Rows replaces the whole selection with full rows.
  sm->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!rows.isEmpty())
    sm->setCurrentIndex(model_->index(rows.last(), 0), QItemSelectionModel::NoUpdate);
}

QMKAudioFilePtr VXLibraryViewController::selectedItem() const {
  const int row = selectedRow();
  const QMKAudioFileList &list = filteredItems();
  // Rows index filteredItems, the list the table shows.
  return row >= 0 && row < list.size() ? list[row] : nullptr;
}

QMKAudioFileList VXLibraryViewController::selectedItems() const {
  QMKAudioFileList out;
  const QMKAudioFileList &list = filteredItems();
  for (int row : selectedRows())
    if (row < list.size()) out.append(list[row]);
  return out;
}

void VXLibraryViewController::selectPrevFile() {
  const int count = int(filteredItems().size());
  const int row = selectedRow();
  if (count == 0 || row < 0) return;
  // Row 0 wraps to the last row, and min clamps a row that lies past the end.
  const int target = row == 0 ? count - 1 : std::min(row - 1, count - 1);
  selectRows({target});
  tableView_->scrollTo(model_->index(target, 0));
}

void VXLibraryViewController::selectNextFile() {
  const int count = int(filteredItems().size());
  const int row = selectedRow();
  if (count == 0 || row < 0) return;
  // The last row wraps to row 0.
  const int target = row >= count - 1 ? 0 : row + 1;
  selectRows({target});
  tableView_->scrollTo(model_->index(target, 0));
}

QMKAudioFilePtr VXLibraryViewController::nextItem(const QMKAudioFilePtr &file) const {
  // Returns null when nothing is selected. Otherwise it returns the file after file in
  // filteredItems, or null when file is last or absent.
  if (!file || selectedRow() < 0) return nullptr;
  const QMKAudioFileList &list = filteredItems();
  const qsizetype i = list.indexOf(file);
  if (i < 0 || i + 1 >= list.size()) return nullptr;
  return list[i + 1];
}

void VXLibraryViewController::reloadData() {
  const QList<int> rows = selectedRows();
  ++suppressSelectionNotify_;
  // sameRows is computed before the model changes. Only a switched list or a changed count loses
  // the selection, which is then restored by row number.
  const bool sameRows = model_->list() == &currentList() && model_->rowCountMatchesList();
  if (model_->list() != &currentList())
    model_->setList(&currentList());
  else
    model_->reload();
  // A reload that kept the rows kept the selection too.
  if (!sameRows) selectRows(rows);
  --suppressSelectionNotify_;
  tableView_->refreshState(false);
  updateSegments();
  emit tableReloaded();
}

// Records the selected files rather than rows, runs change, then selects the same files wherever
// they ended up; if none remain, the selection is cleared. Notices are silenced throughout, and
// callers announce the selection afterwards.
void VXLibraryViewController::keepSelectedFiles(const std::function<void()> &change) {
  const QMKAudioFileList files = selectedItems();
  const QMKAudioFilePtr current = selectedItem();
  ++suppressSelectionNotify_;
  change();
  if (!files.isEmpty()) selectFiles(files, current);
  --suppressSelectionNotify_;
}

void VXLibraryViewController::selectFiles(const QMKAudioFileList &files,
                                          const QMKAudioFilePtr &current) {
  const QMKAudioFileList &list = filteredItems();
  // A hash keyed by raw pointer makes each file's row lookup constant time.
  QHash<const QMKAudioFile *, int> rowOf;
  rowOf.reserve(list.size());
  for (int row = 0; row < list.size(); ++row) rowOf.insert(list[row].get(), row);
  QList<int> rows;
  for (const auto &file : files)
    if (const auto it = rowOf.constFind(file.get()); it != rowOf.constEnd()) rows.append(*it);
  if (rows.isEmpty()) {
    tableView_->selectionModel()->clearSelection();
    return;
  }
  selectRows(rows);
  // A current file no longer shown leaves selectRows' current index, on the last selected row.
  const int currentRow = current ? rowOf.value(current.get(), -1) : -1;
  if (currentRow < 0) return;
  tableView_->selectionModel()->setCurrentIndex(model_->index(currentRow, 0),
                                                QItemSelectionModel::NoUpdate);
  tableView_->scrollTo(model_->index(currentRow, 0));
}

void VXLibraryViewController::notifySelectionChanged() {
  const QMKAudioFilePtr item = selectedItem();
  // Each selection change checks the disk, and a file that has vanished is marked Missing.
  if (item && !QFileInfo::exists(item->filePath())) item->setStatus(QMKAudioFile::Missing);
  updateSegments();
  if (delegate_) delegate_->library(this, item);
}

void VXLibraryViewController::notifyContentChange() {
  if (delegate_) delegate_->libraryContentDidChanged(this);
  tableView_->refreshState(false);
  updateSegments();
}

void VXLibraryViewController::updateSegments() {
  if (!segmentCtl_) return;
  const bool selected = selectedRow() >= 0;
  // Segments 1, 3, 4 and 5 (remove, reveal, preview, info in bottomSegmentDown) need a selected
  // row. Segment 2 (clear) needs rows.
  for (int s : {1, 3, 4, 5}) segmentCtl_->setEnabled(selected, s);
  segmentCtl_->setEnabled(model_->rowCount() > 0, 2);
}

void VXLibraryViewController::audioStatusChanged() {
  // A burst of announcements (a save of many files) ends in one reload.
  statusReloadTimer_.start();
}

// ---------------------------------------------------------------------------------------
// Commands

void VXLibraryViewController::removeFiles(const QList<QMKAudioFile *> &files) {
  if (files.isEmpty()) return;
  // Files are removed by pointer identity, and the kept files keep their order. Each removed path
  // leaves the index, so it can be imported again.
  const QSet<QMKAudioFile *> doomed(files.begin(), files.end());
  QMKAudioFileList kept;
  kept.reserve(aryItems_.size());
  for (const auto &item : aryItems_) {
    if (doomed.contains(item.get()))
      shared_->index.remove(item->filePath());
    else
      kept.append(item);
  }
  aryItems_.swap(kept);
}

void VXLibraryViewController::removeDown() {
  const QList<int> rows = selectedRows();
  if (rows.isEmpty()) return;
  const QMKAudioFileList &list = filteredItems();
  QList<QMKAudioFile *> files;
  for (int row : rows)
    if (row < list.size()) files.append(list[row].get());
  if (files.isEmpty()) return;
  const int first = rows.first();
  removeFiles(files);
  // The search is re-applied first, so the filtered list has dropped the removed files before the
  // reload.
  if (isSearchActive()) applySearch();
  ++suppressSelectionNotify_;
  reloadData();
  const int remaining = int(filteredItems().size());
  // Selects the row above the first removed one: first 5 gives 4, and first 0 or 1 gives 0. The
  // result is clamped to the last remaining row.
  if (remaining > 0)
    selectRows({std::min(first <= 1 ? 0 : first - 1, remaining - 1)});
  else
    tableView_->selectionModel()->clearSelection();
  --suppressSelectionNotify_;
  notifyContentChange();
  notifySelectionChanged();
}

void VXLibraryViewController::deleteFileDown() {
  if (selectedRow() >= 0) removeDown();
}

void VXLibraryViewController::clearLibraryDown() {
  ++suppressSelectionNotify_;
  // With a search active, only the files shown are removed; otherwise the whole library is
  // emptied.
  if (isSearchActive()) {
    QList<QMKAudioFile *> files;
    for (const auto &item : filteredItems()) files.append(item.get());
    removeFiles(files);
    applySearch();
    reloadData();
  } else {
    aryItems_.clear();
    // The index is rebuilt from the now empty list.
    shared_->index.rebuild(aryItems_);
    reloadData();
  }
  --suppressSelectionNotify_;
  notifySelectionChanged();
  notifyContentChange();
}

void VXLibraryViewController::revealFinderDown() {
  if (const QMKAudioFilePtr item = selectedItem()) Desktop::shared().revealFile(item->filePath());
}

void VXLibraryViewController::quicklookDown() {
  if (const QMKAudioFilePtr item = selectedItem()) Desktop::shared().previewFile(item->filePath());
}

void VXLibraryViewController::showInfoDown() {
  if (delegate_) delegate_->showFileInfo();
}

void VXLibraryViewController::goUpDown() {
  const QList<int> rows = selectedRows();
  QMKAudioFileList &list = currentList();
  // The last selected row swaps places with the row above it in currentList. Row 0 stays where it
  // is.
  if (rows.isEmpty() || rows.last() >= list.size()) return;
  const int r = rows.last();
  if (r <= 0) return;
  list.swapItemsAt(r, r - 1);
  ++suppressSelectionNotify_;
  reloadData();
  --suppressSelectionNotify_;
  // The reload is silenced, but this selectRows is not, so the moved selection is announced.
  selectRows({r - 1});
  tableView_->scrollTo(model_->index(r - 1, 0));
}

void VXLibraryViewController::goDownDown() {
  const QList<int> rows = selectedRows();
  QMKAudioFileList &list = currentList();
  if (rows.isEmpty() || rows.last() >= list.size()) return;
  const int r = rows.last();
  // The last row stays where it is.
  if (r >= list.size() - 1) return;
  list.swapItemsAt(r, r + 1);
  ++suppressSelectionNotify_;
  reloadData();
  --suppressSelectionNotify_;
  selectRows({r + 1});
  tableView_->scrollTo(model_->index(r + 1, 0));
}

void VXLibraryViewController::bottomSegmentDown(int segment) {
  // Maps the bottom bar's segment index to a command. Other indices do nothing.
  switch (segment) {
    case 0:
      importDown();
      break;
    case 1:
      removeDown();
      break;
    case 2:
      clearLibraryDown();
      break;
    case 3:
      revealFinderDown();
      break;
    case 4:
      quicklookDown();
      break;
    case 5:
      showInfoDown();
      break;
    case 6:
      goDownDown();
      break;
    default:
      break;
  }
}

void VXLibraryViewController::spaceKeyDown() {
  // Space plays the file only when a row is selected.
  if (selectedRow() >= 0) tableViewDoubleClicked();
}

void VXLibraryViewController::tableViewDoubleClicked() {
  if (delegate_) delegate_->playCurrentFile();
}

void VXLibraryViewController::searchMusicBrainZ() {
  if (delegate_) delegate_->searchFromMusicBrainz();
}

void VXLibraryViewController::buildTablePopMenu() {
  tablePopMenu_ = new QMenu(this);
  tablePopMenu_->addAction(Localizer::tr(QStringLiteral("Play")), this,
                           &VXLibraryViewController::tableViewDoubleClicked);
  tablePopMenu_->addAction(Localizer::tr(QStringLiteral("Show in File Manager")), this,
                           &VXLibraryViewController::revealFinderDown);
  tablePopMenu_->addAction(Localizer::tr(QStringLiteral("Preview")), this,
                           &VXLibraryViewController::quicklookDown);
  tablePopMenu_->addAction(Localizer::tr(QStringLiteral("File Information")), this,
                           &VXLibraryViewController::showInfoDown);
  tablePopMenu_->addAction(Localizer::tr(QStringLiteral("Search MusicBrainz")), this,
                           &VXLibraryViewController::searchMusicBrainZ);
  tablePopMenu_->addSeparator();
  curLrcMenuItem_ = tablePopMenu_->addAction(
      Localizer::tr(QStringLiteral("Download Lyrics for Current File")), this, [this] {
        if (delegate_) delegate_->downloadLyricForCurrent();
      });
  allLrcMenuItem_ = tablePopMenu_->addAction(
      Localizer::tr(QStringLiteral("Download Lyrics for All Files")), this, [this] {
        if (delegate_) delegate_->downloadLyricsForAll();
      });
  tablePopMenu_->addSeparator();
  tablePopMenu_->addAction(Localizer::tr(QStringLiteral("Remove")), this,
                           &VXLibraryViewController::removeDown);
}

QMenu *VXLibraryViewController::menuForRightClick() {
  // The lyric items are shown only in experimental mode, checked at each right click.
  curLrcMenuItem_->setVisible(bExperimental_);
  allLrcMenuItem_->setVisible(bExperimental_);
  return tablePopMenu_;
}

// ---------------------------------------------------------------------------------------
// Search

void VXLibraryViewController::searchKeywordChanged() {
  // Stopping the timer keeps a Return press and the pending timer from searching twice.
  searchTimer_.stop();
  keepSelectedFiles([this] {
    applySearch();
    reloadData();
  });
  // Announced outside keepSelectedFiles, which silences selection notices.
  notifySelectionChanged();
}

// ---------------------------------------------------------------------------------------
// Drag inside the table

QMimeData *VXLibraryViewController::tableViewWriteRows(const QList<int> &rows) {
  // One index per row in column 0 is enough, because mimeData keeps only the row numbers.
  QModelIndexList indexes;
  for (int r : rows) indexes.append(model_->index(r, 0));
  return model_->mimeData(indexes);
}

bool VXLibraryViewController::tableViewAcceptDrop(const QMimeData *data, int row) {
  if (!data) return false;
  QMKAudioFileList &list = currentList();
  if (data->hasFormat(VXLibraryTableModel::TableSortDragType)) {
    // Internal reorder: the rows come from draggingIndexset_, not from the payload.
    if (draggingIndexset_.isEmpty()) return false;
    QList<int> rows;
    for (int r : draggingIndexset_)
      if (r >= 0 && r < list.size()) rows.append(r);
    // Cleared so that a later drop cannot reuse a finished drag.
    draggingIndexset_.clear();
    if (rows.isEmpty()) return false;
    std::sort(rows.begin(), rows.end());
    row = std::clamp(row, 0, int(list.size()));
    // The target is the drop row minus the moved rows above it. Moving rows {1,2} to row 5 of A..G
    // gives target 3, and the list becomes A D E B C F G.
    const int target =
        row - int(std::count_if(rows.begin(), rows.end(), [row](int r) { return r < row; }));
    QMKAudioFileList moved;
    for (int r : rows) moved.append(list[r]);
    // Rows are removed from the end so the indices still to be removed stay valid.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) list.removeAt(*it);
    for (int k = 0; k < moved.size(); ++k) list.insert(target + k, moved[k]);
    ++suppressSelectionNotify_;
    reloadData();
    QList<int> selection;
    for (int k = 0; k < moved.size(); ++k) selection.append(target + k);
    selectRows(selection);
    --suppressSelectionNotify_;
    // The selection is announced once, after the moved files are selected.
    notifySelectionChanged();
    return true;
  }
  QStringList paths;
  for (const QUrl &u : data->urls())
    if (u.isLocalFile()) paths.append(u.toLocalFile());
  if (paths.isEmpty()) return false;
  // Local file URLs are imported at the drop row, and other URLs are ignored.
  loadMediasWithPaths(paths, row);
  return true;
}

// ---------------------------------------------------------------------------------------
// Columns

void VXLibraryViewController::sortBtnDown() {
  // Opens the column menu under the columns button.
  popUpMenuForButton(btnColumns_);
}
