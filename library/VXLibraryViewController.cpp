#include "library/VXLibraryViewController.h"

#include <sys/stat.h>

#include <QAction>
#include <QActionGroup>
#include <QDebug>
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
#include <cstdio>
#include <system_error>
#include <thread>

#include "compnents/Shared/GlobalFun.h"
#include "library/MyTableHeaderView.h"
#include "library/MyTableView.h"
#include "library/VXColumnCatalog.h"
#include "library/VXImportPathIndex.h"
#include "library/VXLibraryKeyCache.h"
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
const QString VXLibraryViewController::CustomColumnsWidthCacheKey =
    QStringLiteral("CustomColumnsWidthCacheKey");

namespace {

struct SearchCategory {
  int tag;
  const char *titleKey;
  const char *column;  // catalogue column whose value is compared
};

const QList<SearchCategory> &searchCategories() {
  static const QList<SearchCategory> list = {
      {0, "search_filename", "Filename"},
      {1, "search_title", "Title"},
      {2, "search_artist", "Artist"},
      {3, "search_album", "Album"},
      {4, "search_albumArtist", "AlbumArtist"},
      {5, "search_composer", "Composer"},
      {7, "search_genre", "Genre"},
      {8, "search_year", "Year"},
  };
  return list;
}

const VXColumnEntry *searchColumn(int tag) {
  for (const auto &c : searchCategories())
    if (c.tag == tag) return VXColumnCatalog::entry(QLatin1String(c.column));
  return nullptr;
}

// Sort commands: tag = key * 100 + direction.
const VXColumnEntry *sortCommandColumn(int key) {
  static const char *columns[] = {"Filename", "Title", "Artist", "Album", "AlbumArtist",
                                  "Composer", nullptr, "Genre",  "Year",  "Publisher"};
  if (key < 0 || key > 9 || !columns[key]) return nullptr;
  return VXColumnCatalog::entry(QLatin1String(columns[key]));
}

struct SortMenuEntry {
  const char *titleKey;
  int tagBase;
};

const SortMenuEntry kSortMenu[] = {
    {"sort_filename", 0},   {"sort_title", 100},       {"sort_album", 300},
    {"sort_artist", 200},   {"sort_albumartist", 400}, {"sort_genre", 700},
    {"sort_composer", 500}, {"sort_publisher", 900},   {"sort_year", 800},
};

// Column menu item tags.
enum ColumnMenuTag { kAutoSize = 1, kAutoSizeAll = 2, kHide = 3, kColumnItem = 4 };

// Process-wide column state: the last width map read and the column the menu was opened on.
QVariantMap gWidthCache;
int gMenuColumnIndex = -1;

// Sorts list in place by a column's value, compared code unit by code unit. Keys sit in
// one vector with their first eight UTF-16 units packed into two integers, so most
// comparisons never touch the strings and a long list sorts without chasing a pointer per
// comparison; stored values are read in place and the files are moved, not copied. Ties
// keep the list's order.
void sortBy(QMKAudioFileList &list, const VXColumnEntry &column, bool descending) {
  constexpr int kPrefix = 8;
  struct Keyed {
    quint64 hi, lo;  // units 0-3 and 4-7, zero-padded
    int pos;
  };
  const int n = int(list.size());
  std::vector<QStringView> keys(static_cast<size_t>(n));
  std::vector<QString> owned;  // computed keys
  owned.reserve(size_t(column.fieldKey.isEmpty() ? n : 0));
  std::vector<Keyed> keyed;
  keyed.reserve(size_t(n));
  QString scratch;
  for (int i = 0; i < n; ++i) {
    const QString *value = list[i] ? column.valueRef(*list[i], scratch) : nullptr;
    QStringView v = value ? QStringView(*value) : QStringView();
    if (value == &scratch) {
      owned.push_back(scratch);
      v = owned.back();
    }
    quint64 p[2] = {0, 0};
    for (int u = 0; u < kPrefix; ++u)
      p[u / 4] = (p[u / 4] << 16) | (u < v.size() ? v.at(u).unicode() : 0);
    keyed.push_back({p[0], p[1], i});
    keys[size_t(i)] = v;
  }
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
    if (a.hi != b.hi) return descending ? a.hi > b.hi : a.hi < b.hi;
    if (a.lo != b.lo) return descending ? a.lo > b.lo : a.lo < b.lo;
    const QStringView ka = keys[size_t(a.pos)];
    const QStringView kb = keys[size_t(b.pos)];
    const QStringView ta = ka.size() > kPrefix ? ka.sliced(kPrefix) : QStringView();
    const QStringView tb = kb.size() > kPrefix ? kb.sliced(kPrefix) : QStringView();
    const int c = ta.compare(tb, Qt::CaseSensitive);
    if (c != 0) return descending ? c > 0 : c < 0;
    return a.pos < b.pos;
  });
  QMKAudioFileList out;
  out.reserve(n);
  QMKAudioFilePtr *items = list.data();
  for (const auto &k : keyed) out.append(std::move(items[k.pos]));
  list.swap(out);
}

}  // namespace

struct VXLibraryViewController::Shared {
  std::atomic<bool> bLoadCanceled{false};
  VXImportPathIndex index;
};

struct VXLibraryViewController::ImportJob {
  struct Pending {
    QMKAudioFilePtr item;
    double fraction;
  };
  QStringList paths;
  int index = -1;  // next insertion position; main thread only
  std::shared_ptr<Shared> shared;
  std::function<void(int, const QString &)> hook;
  QPointer<VXLibraryViewController> ctl;  // read on the main thread only
  std::thread thread;
  std::atomic<int> duplicates{0};
  QMutex mutex;
  QList<Pending> outbox;
};

const QStringList &VXLibraryViewController::audioExtensions() {
  static const QStringList list = {"mp3",  "flac", "m4a", "flac", "ape", "ogg", "oga", "ogv",
                                   "aiff", "mp4",  "wav", "asf",  "mkv", "dsf", "dff", "dsd"};
  return list;
}

VXLibraryViewController::VXLibraryViewController(QWidget *parent)
    : QWidget(parent),
      shared_(std::make_shared<Shared>()),
      keyCache_(std::make_unique<VXLibraryKeyCache>()) {
  initializeCategory();
  buildUi();

  loadWndCtl_ = new VXLoadingWndCtl(this);
  configureSearchMenu();
  configureSortMenu();
  buildTablePopMenu();

  statusReloadTimer_.setSingleShot(true);
  statusReloadTimer_.setInterval(200);
  connect(&statusReloadTimer_, &QTimer::timeout, this, &VXLibraryViewController::reloadData);
  searchTimer_.setSingleShot(true);
  searchTimer_.setInterval(250);
  connect(&searchTimer_, &QTimer::timeout, this, &VXLibraryViewController::searchKeywordChanged);
  // Read files reach the table a few times a second: inserting and repainting per file
  // would take the processor from the import itself.
  importDrainTimer_.setInterval(40);
  connect(&importDrainTimer_, &QTimer::timeout, this, [this] {
    for (const auto &job : jobs_)
      if (job->thread.joinable()) drainImport(job);
  });

  auto &center = NotificationCenter::defaultCenter();
  center.addObserver(
      this, VXAudioItemStatusChangeNotification,
      [this](const QString &, void *, const QVariantMap &) { audioStatusChanged(); });
  center.addObserver(this, QStringLiteral("MCAudioPlayerPlayStartNotify"),
                     [this](const QString &, void *, const QVariantMap &) { reloadData(); });

  // Columns: width cache, header delegate, column menu, chooser notification, then the set-up.
  reloadWidthCache();
  header_->setActionDelegate([this](MyTableHeaderView *header, int column) {
    return menuForTableHeaderView(header, column);
  });
  buildColumnMenu();
  center.addObserver(this, VXCustomTagsColumnChangedNotification,
                     [this](const QString &, void *, const QVariantMap &) { columsDidChanged(); });
  setUpTableColumnsWithStartUp();
  notifyContentChange();
}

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
  searchMenuAction_ =
      searchField_->addAction(QIcon::fromTheme(QStringLiteral("edit-find"),
                                               VXStatusImages::named(QStringLiteral("search"))),
                              QLineEdit::LeadingPosition);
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
  connect(btnColumns_, &QToolButton::clicked, this, &VXLibraryViewController::sortBtnDown);

  tableView_ = new MyTableView(this);
  header_ = new MyTableHeaderView(tableView_);
  tableView_->setHorizontalHeader(header_);
  header_->setSortIndicatorShown(false);
  model_ = new VXLibraryTableModel(this);
  model_->setList(&aryItems_);
  model_->setColumns(QStringList{VXColumnCatalog::StatusColumn, VXColumnCatalog::NumberColumn} +
                     VXColumnCatalog::defaultColumns());
  tableView_->setModel(model_);
  header_->resizeSection(0, 24);
  header_->resizeSection(1, 40);
  for (int c = 2; c < model_->columnCount(); ++c) {
    const VXColumnEntry *e = VXColumnCatalog::entry(model_->columnIdentifier(c));
    header_->resizeSection(c, e ? e->defaultWidth : 80);
  }

  model_->onDragRows = [this](const QList<int> &rows) { draggingIndexset_ = rows; };
  model_->canAcceptDrop = [this](const QMimeData *data) {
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
  tableView_->onHelp = [this] {
    if (delegate_) delegate_->getHelpDown();
  };
  connect(tableView_, &QTableView::doubleClicked, this,
          [this](const QModelIndex &) { tableViewDoubleClicked(); });
  connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (suppressSelectionNotify_ == 0) notifySelectionChanged();
  });
  connect(header_, &QHeaderView::sectionClicked, this,
          &VXLibraryViewController::headerSectionClicked);
  connect(header_, &QHeaderView::sectionMoved, this, &VXLibraryViewController::headerSectionMoved);
  connect(header_, &QHeaderView::sectionResized, this,
          &VXLibraryViewController::headerSectionResized);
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
  ++importsRunning_;
  jobs_.push_back(job);
  importDrainTimer_.start();
  job->thread = std::thread([job] { runImport(job); });
  loadWndCtl_->startLoading(Localizer::tr(QStringLiteral("ImportingPrgTip")), window());
}

namespace {

QStringList expandPaths(const QStringList &paths, const std::atomic<bool> &canceled) {
  QStringList out;
  for (const QString &path : paths) {
    // A cancel while a large tree is being listed stops the import before any file.
    if (canceled) break;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
      const std::string reason = std::error_code(errno, std::generic_category()).message();
      std::fprintf(stderr, "lstat error: %s: %s\n", native.constData(), reason.c_str());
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
  const QStringList expanded = expandPaths(job->paths, shared.bLoadCanceled);
  const int total = int(expanded.size());
  QHash<QString, int> firstPosition;
  firstPosition.reserve(total);
  for (int i = 0; i < total; ++i)
    if (!firstPosition.contains(expanded[i])) firstPosition.insert(expanded[i], i);

  for (int i = 0; i < total; ++i) {
    if (shared.bLoadCanceled) break;
    const QString &path = expanded[i];
    if (!shared.index.claim(path)) {
      qDebug("already exsist...%s", qUtf8Printable(path));
      ++job->duplicates;
      continue;
    }
    if (job->hook) job->hook(i, path);
    QMKAudioFilePtr item = QMKAudioFileMgr::createAudioFileWithPath(path, true);
    if (!item) {
      shared.index.release(path);
      qDebug("load %s failed!", qUtf8Printable(path));
      continue;
    }
    const double fraction = double(firstPosition.value(path, i) + 1) / total;
    QMutexLocker lock(&job->mutex);
    job->outbox.append({std::move(item), fraction});
  }
  MainThread::post([job] {
    if (job->ctl) job->ctl->finishImport(job);
  });
}

void VXLibraryViewController::drainImport(const std::shared_ptr<ImportJob> &job) {
  QList<ImportJob::Pending> batch;
  {
    QMutexLocker lock(&job->mutex);
    batch.swap(job->outbox);
  }
  if (batch.isEmpty()) return;
  const int count = int(batch.size());
  const int n = int(aryItems_.size());
  const bool append = job->index < 0 || job->index > n;
  const int pos = append ? n : job->index;
  auto insert = [&] {
    if (append) {
      aryItems_.reserve(n + count);
      for (const auto &p : batch) aryItems_.append(p.item);
    } else {
      aryItems_.insert(pos, count, QMKAudioFilePtr());
      for (int k = 0; k < count; ++k) aryItems_[pos + k] = batch[k].item;
    }
  };
  ++suppressSelectionNotify_;
  // While a search is active the new files show up when it is re-applied at the end.
  if (!searchActive_ && model_->list() == &aryItems_)
    model_->insertRowsOf(pos, count, insert);
  else
    insert();
  --suppressSelectionNotify_;
  if (!append) job->index += count;
  for (const auto &p : batch) shared_->index.commit(p.item->filePath());
  const auto &last = batch.last();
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
    delegate_->postBottomNotification(Localizer::format(
        QStringLiteral("%ld file(s) not imported because dumplicate found!"), duplicates));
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
  chooser.allowedExtensions.removeDuplicates();
  chooser.parent = window();
  const QStringList paths = Prompter::shared().openFiles(chooser);
  if (paths.isEmpty()) return;
  loadMediasWithPaths(paths, 0);
}

// ---------------------------------------------------------------------------------------
// Selection

QList<int> VXLibraryViewController::selectedRows() const {
  QList<int> rows;
  const auto ranges = tableView_->selectionModel()->selection();
  for (const QItemSelectionRange &r : ranges)
    for (int row = r.top(); row <= r.bottom(); ++row) rows.append(row);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int VXLibraryViewController::selectedRow() const {
  const QModelIndex current = tableView_->selectionModel()->currentIndex();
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
  for (int i = 0; i < rows.size();) {
    int j = i;
    while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1) ++j;
    selection.select(model_->index(rows[i], 0), model_->index(rows[j], lastColumn));
    i = j + 1;
  }
  auto *sm = tableView_->selectionModel();
  sm->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!rows.isEmpty())
    sm->setCurrentIndex(model_->index(rows.last(), 0), QItemSelectionModel::NoUpdate);
}

QMKAudioFilePtr VXLibraryViewController::selectedItem() const {
  const int row = selectedRow();
  const QMKAudioFileList &list = filteredItems();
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
  const int target = row == 0 ? count - 1 : std::min(row - 1, count - 1);
  selectRows({target});
  tableView_->scrollTo(model_->index(target, 0));
}

void VXLibraryViewController::selectNextFile() {
  const int count = int(filteredItems().size());
  const int row = selectedRow();
  if (count == 0 || row < 0) return;
  const int target = row >= count - 1 ? 0 : row + 1;
  selectRows({target});
  tableView_->scrollTo(model_->index(target, 0));
}

QMKAudioFilePtr VXLibraryViewController::nextItem(const QMKAudioFilePtr &file) const {
  if (!file || selectedRow() < 0) return nullptr;
  const QMKAudioFileList &list = filteredItems();
  const qsizetype i = list.indexOf(file);
  if (i < 0 || i + 1 >= list.size()) return nullptr;
  return list[i + 1];
}

void VXLibraryViewController::reloadData() {
  const QList<int> rows = selectedRows();
  ++suppressSelectionNotify_;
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

void VXLibraryViewController::notifySelectionChanged() {
  const QMKAudioFilePtr item = selectedItem();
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
  if (searchActive_) applySearch();
  ++suppressSelectionNotify_;
  reloadData();
  const int remaining = int(filteredItems().size());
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
  if (searchActive_) {
    QList<QMKAudioFile *> files;
    for (const auto &item : filteredList_) files.append(item.get());
    removeFiles(files);
    applySearch();
    reloadData();
  } else {
    aryItems_.clear();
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
  if (rows.isEmpty() || rows.last() >= list.size()) return;
  const int r = rows.last();
  if (r <= 0) return;
  list.swapItemsAt(r, r - 1);
  ++suppressSelectionNotify_;
  reloadData();
  --suppressSelectionNotify_;
  selectRows({r - 1});
  tableView_->scrollTo(model_->index(r - 1, 0));
}

void VXLibraryViewController::goDownDown() {
  const QList<int> rows = selectedRows();
  QMKAudioFileList &list = currentList();
  if (rows.isEmpty() || rows.last() >= list.size()) return;
  const int r = rows.last();
  if (r >= list.size() - 1) return;
  list.swapItemsAt(r, r + 1);
  ++suppressSelectionNotify_;
  reloadData();
  --suppressSelectionNotify_;
  selectRows({r + 1});
  tableView_->scrollTo(model_->index(r + 1, 0));
}

void VXLibraryViewController::bottomSegmentDown(int segment) {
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
  curLrcMenuItem_->setVisible(bExperimental_);
  allLrcMenuItem_->setVisible(bExperimental_);
  return tablePopMenu_;
}

// ---------------------------------------------------------------------------------------
// Search

void VXLibraryViewController::configureSearchMenu() {
  searchMenu_ = new QMenu(this);
  auto *group = new QActionGroup(searchMenu_);
  group->setExclusive(true);
  for (const auto &c : searchCategories()) {
    QAction *a = searchMenu_->addAction(Localizer::tr(QLatin1String(c.titleKey)));
    a->setData(c.tag);
    a->setCheckable(true);
    group->addAction(a);
  }
  connect(searchMenu_, &QMenu::triggered, this, &VXLibraryViewController::setSearchCategoryFrom);
  connect(searchMenuAction_, &QAction::triggered, this, [this] {
    searchMenu_->popup(searchField_->mapToGlobal(QPoint(0, searchField_->height())));
  });
  const int stored = int(UserDefaults::standard().integerForKey(SearchTypeKey));
  if (QAction *item = searchMenuItem(stored)) {
    setSearchCategoryFrom(item);
  } else {
    eumSearchType_ = stored;
  }
}

QAction *VXLibraryViewController::searchMenuItem(int tag) const {
  for (QAction *a : searchMenu_->actions())
    if (a->data().toInt() == tag) return a;
  return nullptr;
}

void VXLibraryViewController::setSearchCategoryFrom(QAction *item) {
  if (!item) return;
  eumSearchType_ = item->data().toInt();
  item->setChecked(true);
  searchField_->setPlaceholderText(item->text());
  UserDefaults::standard().setInteger(eumSearchType_, SearchTypeKey);
  UserDefaults::standard().synchronize();
}

void VXLibraryViewController::applySearch() {
  const QString text = searchField_->text();
  filteredIndexset_.clear();
  filteredList_.clear();
  if (text.isEmpty()) {
    searchActive_ = false;
    return;
  }
  searchActive_ = true;
  const VXColumnEntry *column = searchColumn(eumSearchType_);
  if (!column) return;
  filteredIndexset_ = keyCache_->search(aryItems_, *column, text);
  filteredList_.reserve(filteredIndexset_.size());
  for (int i : filteredIndexset_) filteredList_.append(aryItems_[i]);
}

void VXLibraryViewController::searchKeywordChanged() {
  searchTimer_.stop();
  applySearch();
  reloadData();
  notifySelectionChanged();
}

// ---------------------------------------------------------------------------------------
// Sorting

void VXLibraryViewController::configureSortMenu() {
  if (sortMenu_) return;
  sortMenu_ = new QMenu(this);
  for (const auto &entry : kSortMenu) {
    QMenu *sub = sortMenu_->addMenu(Localizer::tr(QLatin1String(entry.titleKey)));
    const QString keys[] = {QStringLiteral("sort_asend"), QStringLiteral("sort_desend")};
    for (int dir = 0; dir < 2; ++dir) {
      QAction *a = sub->addAction(Localizer::tr(keys[dir]));
      a->setData(entry.tagBase + dir);
      a->setCheckable(true);
      connect(a, &QAction::triggered, this, [this, a] { sortStyleChanged(a->data().toInt()); });
    }
  }
  connect(sortMenu_, &QMenu::aboutToShow, this, &VXLibraryViewController::refreshSortMenu);
  btnSort_->setMenu(sortMenu_);
}

QAction *VXLibraryViewController::sortMenuItem(int tag) const {
  for (QAction *top : sortMenu_->actions())
    if (QMenu *sub = top->menu())
      for (QAction *a : sub->actions())
        if (a->data().toInt() == tag) return a;
  return nullptr;
}

void VXLibraryViewController::refreshSortMenu() {
  const int checked = lastSortType_ * 100 + lastADType_;
  for (QAction *top : sortMenu_->actions())
    if (QMenu *sub = top->menu())
      for (QAction *a : sub->actions())
        a->setChecked(lastSortType_ >= 0 && a->data().toInt() == checked);
}

void VXLibraryViewController::sortStyleChanged(int tag) {
  lastSortType_ = tag / 100;
  lastADType_ = tag % 100;
  if (const VXColumnEntry *column = sortCommandColumn(lastSortType_)) {
    // Files without a value go last either way: they are rarely what the user looks for.
    keyCache_->sort(aryItems_, *column, lastADType_ != 0);
    header_->setSortIndicatorShown(false);
    searchKeywordChanged();
  }
  sortImageName_ =
      lastADType_ == 0 ? QStringLiteral("lib_sort_asend") : QStringLiteral("lib_sort_desend");
  btnSort_->setIcon(VXStatusImages::named(sortImageName_));
  refreshSortMenu();
}

void VXLibraryViewController::sortByColumn(const QString &identifier, Qt::SortOrder order) {
  const VXColumnEntry *entry = VXColumnCatalog::entry(identifier);
  QMKAudioFileList &list = currentList();
  if (!entry || list.isEmpty()) return;
  const QMKAudioFilePtr selected = selectedItem();
  sortBy(list, *entry, order == Qt::DescendingOrder);
  ++suppressSelectionNotify_;
  if (selected) selectRows({int(list.indexOf(selected))});
  reloadData();
  --suppressSelectionNotify_;
}

void VXLibraryViewController::headerSectionClicked(int logical) {
  const QString id = model_->columnIdentifier(logical);
  if (!VXColumnCatalog::entry(id)) return;
  Qt::SortOrder order = Qt::AscendingOrder;
  if (header_->isSortIndicatorShown() && header_->sortIndicatorSection() == logical)
    order = header_->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                : Qt::AscendingOrder;
  header_->setSortIndicatorShown(true);
  header_->setSortIndicator(logical, order);
  sortByColumn(id, order);
}

// ---------------------------------------------------------------------------------------
// Drag inside the table

QMimeData *VXLibraryViewController::tableViewWriteRows(const QList<int> &rows) {
  QModelIndexList indexes;
  for (int r : rows) indexes.append(model_->index(r, 0));
  return model_->mimeData(indexes);
}

bool VXLibraryViewController::tableViewAcceptDrop(const QMimeData *data, int row) {
  if (!data) return false;
  QMKAudioFileList &list = currentList();
  if (data->hasFormat(VXLibraryTableModel::TableSortDragType)) {
    if (draggingIndexset_.isEmpty()) return false;
    QList<int> rows;
    for (int r : draggingIndexset_)
      if (r >= 0 && r < list.size()) rows.append(r);
    draggingIndexset_.clear();
    if (rows.isEmpty()) return false;
    std::sort(rows.begin(), rows.end());
    row = std::clamp(row, 0, int(list.size()));
    const int target =
        row - int(std::count_if(rows.begin(), rows.end(), [row](int r) { return r < row; }));
    QMKAudioFileList moved;
    for (int r : rows) moved.append(list[r]);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) list.removeAt(*it);
    for (int k = 0; k < moved.size(); ++k) list.insert(target + k, moved[k]);
    ++suppressSelectionNotify_;
    reloadData();
    QList<int> selection;
    for (int k = 0; k < moved.size(); ++k) selection.append(target + k);
    selectRows(selection);
    --suppressSelectionNotify_;
    notifySelectionChanged();
    return true;
  }
  QStringList paths;
  for (const QUrl &u : data->urls())
    if (u.isLocalFile()) paths.append(u.toLocalFile());
  if (paths.isEmpty()) return false;
  loadMediasWithPaths(paths, row);
  return true;
}

// ---------------------------------------------------------------------------------------
// Columns

void VXLibraryViewController::initializeCategory() {
  VXColumnCatalog::entries();
  VXColumnCatalog::numberedColumns();
}

bool VXLibraryViewController::isOldVersion(const QVariantList &columns) {
  if (columns.isEmpty()) return false;
  const QVariant &first = columns.first();
  switch (first.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    case QMetaType::QString: {
      // The settings file keeps list elements as text, so stored numbers come back as
      // digits; no column identifier is a number.
      bool ok = false;
      first.toString().trimmed().toLongLong(&ok);
      return ok;
    }
    default:
      return false;
  }
}

QStringList VXLibraryViewController::translateColumnsToNew(const QVariantList &columns) {
  QStringList out;
  for (const QVariant &v : columns) {
    bool ok = false;
    const qlonglong n = v.metaType().id() == QMetaType::QString
                            ? v.toString().trimmed().toLongLong(&ok)
                            : qlonglong(v.toDouble(&ok));
    if (!ok) continue;
    const QString id = VXColumnCatalog::numberedColumns().value(int(n));
    if (!id.isEmpty()) out.append(id);
  }
  return out;
}

QStringList VXLibraryViewController::getColumnsFromUserdefaults() {
  UserDefaults &defaults = UserDefaults::standard();
  const QVariant stored = defaults.objectForKey(CustomColumnsDefKey);
  QVariantList list;
  switch (stored.metaType().id()) {
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
      list = stored.toList();
      break;
    case QMetaType::QString:  // the settings file reads a one-element list as its element
      if (!stored.toString().isEmpty()) list = {stored};
      break;
    default:
      return {};
  }
  if (isOldVersion(list)) {
    const QStringList translated = translateColumnsToNew(list);
    defaults.setObject(translated, CustomColumnsDefKey);
    defaults.synchronize();
    return translated;
  }
  QStringList out;
  for (const QVariant &v : list)
    if (v.metaType().id() == QMetaType::QString) out.append(v.toString());
  return out;
}

QVariantMap VXLibraryViewController::widthCache() {
  return gWidthCache;
}

void VXLibraryViewController::reloadWidthCache() {
  gWidthCache = UserDefaults::standard().dictionaryForKey(CustomColumnsWidthCacheKey);
}

int VXLibraryViewController::menuColumnIndex() {
  return gMenuColumnIndex;
}

bool VXLibraryViewController::isDefaultTagColums() {
  return getColumnsFromUserdefaults() == VXColumnCatalog::defaultColumns();
}

void VXLibraryViewController::setUpTableColumnsWithStartUp() {
  // The table is created with the default columns; only their widths may differ.
  if (isDefaultTagColums())
    refreshColumeWidthCache();
  else
    setUpTableColumns();
}

QStringList VXLibraryViewController::tableColumnIdentifiers() const {
  QStringList out;
  for (int v = 0; v < header_->count(); ++v)
    out.append(model_->columnIdentifier(header_->logicalIndex(v)));
  return out;
}

int VXLibraryViewController::tableColumnWidth(const QString &identifier) const {
  const int logical = model_->columnOf(identifier);
  return logical < 0 ? -1 : header_->sectionSize(logical);
}

void VXLibraryViewController::setTableColumnWidth(const QString &identifier, int width) {
  const int logical = model_->columnOf(identifier);
  if (logical >= 0) header_->resizeSection(logical, width);
}

void VXLibraryViewController::moveTableColumn(int fromIndex, int toIndex) {
  header_->moveSection(fromIndex, toIndex);
}

void VXLibraryViewController::setUpTableColumns() {
  ++settingColumns_;
  const int statusWidth = tableColumnWidth(VXColumnCatalog::StatusColumn);
  const int numberWidth = tableColumnWidth(VXColumnCatalog::NumberColumn);
  QStringList columns{VXColumnCatalog::StatusColumn, VXColumnCatalog::NumberColumn};
  QList<int> widths{statusWidth, numberWidth};
  for (const QString &id : getColumnsFromUserdefaults()) {
    const VXColumnEntry *entry = VXColumnCatalog::entry(id);
    if (!entry || columns.contains(id)) continue;
    if (entry->localizedTitle().isEmpty()) {
      qDebug("invalid title : %s", qUtf8Printable(id));
      continue;
    }
    const double cached = gWidthCache.value(id).toDouble();
    columns.append(id);
    widths.append(VXColumnCatalog::isUsableCachedWidth(cached) ? int(cached) : entry->defaultWidth);
  }
  const QList<int> selection = selectedRows();
  ++suppressSelectionNotify_;
  header_->setSortIndicatorShown(false);
  model_->setColumns(columns);
  // A new model layout starts in model order.
  for (int v = 0; v < header_->count(); ++v) {
    const int logical = header_->logicalIndex(v);
    if (logical != v) header_->moveSection(header_->visualIndex(v), v);
  }
  for (int c = 0; c < columns.size(); ++c) applyColumnWidth(c, widths[c]);
  selectRows(selection);
  --suppressSelectionNotify_;
  --settingColumns_;
  if (model_->rowCount() == 0) reloadData();
}

void VXLibraryViewController::applyColumnWidth(int logical, int width) {
  const bool fixed = logical < 2;
  const int min = fixed ? 16 : VXColumnCatalog::kMinWidth;
  header_->resizeSection(logical, std::clamp(width, min, VXColumnCatalog::kMaxWidth));
}

void VXLibraryViewController::refreshColumeWidthCache() {
  if (gWidthCache.isEmpty()) return;
  ++settingColumns_;
  for (int c = 0; c < model_->columnCount(); ++c) {
    const double cached = gWidthCache.value(model_->columnIdentifier(c)).toDouble();
    if (VXColumnCatalog::isUsableCachedWidth(cached)) applyColumnWidth(c, int(cached));
  }
  --settingColumns_;
}

void VXLibraryViewController::recordTableColumnSize() {
  QVariantMap map;
  for (int c = 0; c < model_->columnCount(); ++c)
    map.insert(model_->columnIdentifier(c), header_->sectionSize(c));
  UserDefaults &defaults = UserDefaults::standard();
  defaults.setObject(map, CustomColumnsWidthCacheKey);
  defaults.synchronize();
  reloadWidthCache();
}

void VXLibraryViewController::headerSectionResized(int logical, int, int newSize) {
  if (settingColumns_ > 0) return;
  // Tag columns keep a minimum the shared header setting cannot express.
  if (logical >= 2 && newSize < VXColumnCatalog::kMinWidth) {
    ++settingColumns_;
    header_->resizeSection(logical, VXColumnCatalog::kMinWidth);
    --settingColumns_;
  }
  recordTableColumnSize();
}

void VXLibraryViewController::headerSectionMoved(int, int, int) {
  if (settingColumns_ > 0) return;
  // The status light and the row number stay in front.
  const int status = header_->visualIndex(model_->columnOf(VXColumnCatalog::StatusColumn));
  const int number = header_->visualIndex(model_->columnOf(VXColumnCatalog::NumberColumn));
  if (status != 0 || number != 1) {
    ++settingColumns_;
    header_->moveSection(status, 0);
    header_->moveSection(header_->visualIndex(model_->columnOf(VXColumnCatalog::NumberColumn)), 1);
    --settingColumns_;
  }
  resetColsWithColDragged();
}

void VXLibraryViewController::resetColsWithColDragged() {
  QStringList ids = tableColumnIdentifiers();
  ids.removeAll(VXColumnCatalog::StatusColumn);
  ids.removeAll(VXColumnCatalog::NumberColumn);
  resetTableColumnsWithNewCols(ids);
}

bool VXLibraryViewController::resetTableColumnsWithNewCols(const QStringList &columns) {
  if (columns == getColumnsFromUserdefaults()) return false;
  UserDefaults &defaults = UserDefaults::standard();
  defaults.setObject(columns, CustomColumnsDefKey);
  defaults.synchronize();
  return true;
}

void VXLibraryViewController::hideColumnWithIdentifier(const QString &identifier) {
  QStringList columns = getColumnsFromUserdefaults();
  if (columns.removeAll(identifier) == 0) return;
  if (resetTableColumnsWithNewCols(columns)) setUpTableColumns();
}

void VXLibraryViewController::buildColumnMenu() {
  columnMenu_ = new QMenu(this);
  QFont f = columnMenu_->font();
  f.setPointSize(13);
  columnMenu_->setFont(f);
  auto add = [this](const QString &title, int tag) {
    QAction *a = columnMenu_->addAction(title);
    a->setProperty("menuTag", tag);
    return a;
  };
  connect(add(Localizer::tr(QStringLiteral("Auto Size Column")), kAutoSize), &QAction::triggered,
          this, &VXLibraryViewController::autoSizeColumn);
  connect(add(Localizer::tr(QStringLiteral("Auto Size All Columns")), kAutoSizeAll),
          &QAction::triggered, this, &VXLibraryViewController::autoSizeAllColumns);
  columnMenu_->addSeparator();
  QList<const VXColumnEntry *> sorted;
  for (const auto &e : VXColumnCatalog::entries()) sorted.append(&e);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const VXColumnEntry *a, const VXColumnEntry *b) {
                     return QString::compare(a->localizedTitle(), b->localizedTitle()) < 0;
                   });
  for (const VXColumnEntry *e : sorted) {
    QAction *a = add(e->localizedTitle(), kColumnItem);
    a->setData(e->identifier);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, a] { columnItemClicked(a); });
  }
  columnMenu_->addSeparator();
  connect(add(Localizer::tr(QStringLiteral("Hide Column")), kHide), &QAction::triggered, this,
          &VXLibraryViewController::hideColumn);
  connect(columnMenu_, &QMenu::aboutToShow, this, [this] { menuWillOpen(columnMenu_); });
}

QAction *VXLibraryViewController::columnMenuItem(const QString &identifierOrTitleKey) const {
  for (QAction *a : columnMenu_->actions()) {
    if (a->isSeparator()) continue;
    if (a->data().toString() == identifierOrTitleKey ||
        a->text() == Localizer::tr(identifierOrTitleKey))
      return a;
  }
  return nullptr;
}

QMenu *VXLibraryViewController::menuForTableHeaderView(MyTableHeaderView *, int columnIndex) {
  gMenuColumnIndex = columnIndex;
  menuWillOpen(columnMenu_);
  return columnMenu_;
}

void VXLibraryViewController::popUpMenuForButton(QWidget *button, bool exec) {
  gMenuColumnIndex = header_->count() - 1;
  menuWillOpen(columnMenu_);
  if (exec && button) columnMenu_->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void VXLibraryViewController::sortBtnDown() {
  popUpMenuForButton(btnColumns_);
}

void VXLibraryViewController::menuWillOpen(QMenu *menu) {
  if (menu != columnMenu_) return;
  const QStringList chosen = getColumnsFromUserdefaults();
  for (QAction *a : columnMenu_->actions()) {
    if (a->isSeparator()) continue;
    if (a->property("menuTag").toInt() == kColumnItem)
      a->setChecked(chosen.contains(a->data().toString()));
    a->setEnabled(validateMenuItem(a));
  }
}

bool VXLibraryViewController::validateMenuItem(QAction *item) const {
  if (!item || item->property("menuTag").isNull()) return true;
  const bool hasFiles = !filteredItems().isEmpty();
  switch (item->property("menuTag").toInt()) {
    case kAutoSize:
      return gMenuColumnIndex >= 2 && hasFiles;
    case kAutoSizeAll:
      return hasFiles;
    case kHide:
      return gMenuColumnIndex >= 2;
    default:
      return true;
  }
}

QString VXLibraryViewController::getSelectedColumn() const {
  if (gMenuColumnIndex < 0 || gMenuColumnIndex >= header_->count()) return {};
  return model_->columnIdentifier(header_->logicalIndex(gMenuColumnIndex));
}

void VXLibraryViewController::columnItemClicked(QAction *item) {
  if (!item) return;
  const QString id = item->data().toString();
  QStringList columns = getColumnsFromUserdefaults();
  // The check mark shows membership; decide from the list, not from the toggled action.
  if (columns.contains(id)) {
    hideColumnWithIdentifier(id);
    return;
  }
  const int at = gMenuColumnIndex < 2 ? 0 : std::min(gMenuColumnIndex - 1, int(columns.size()));
  columns.insert(at, id);
  if (resetTableColumnsWithNewCols(columns)) setUpTableColumns();
}

void VXLibraryViewController::hideColumn() {
  if (gMenuColumnIndex < 0 || gMenuColumnIndex >= header_->count()) return;
  hideColumnWithIdentifier(getSelectedColumn());
}

void VXLibraryViewController::autoSizeColumn() {
  if (gMenuColumnIndex < 0 || gMenuColumnIndex >= header_->count()) return;
  resizeToFitContents(gMenuColumnIndex);
}

void VXLibraryViewController::autoSizeAllColumns() {
  for (int v = 2; v < header_->count(); ++v) resizeToFitContents(v);
}

void VXLibraryViewController::resizeToFitContents(int columnIndex) {
  if (columnIndex < 0 || columnIndex >= header_->count()) return;
  const int logical = header_->logicalIndex(columnIndex);
  const QString id = model_->columnIdentifier(logical);
  const QMKAudioFileList &list = filteredItems();
  int width = 0;
  if (id == VXColumnCatalog::StatusColumn) {
    width = list.isEmpty() ? 0 : tableView_->iconSize().width() + 8;
  } else {
    const QFontMetrics fm(tableView_->font());
    // Cell padding of the default delegate: a margin on each side.
    const int padding =
        2 * (tableView_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 4;
    for (int row = 0; row < list.size(); ++row) {
      const QString text = VXLibraryUtils::getObjectValue(*list[row], id, row);
      if (!text.isEmpty()) width = std::max(width, fm.horizontalAdvance(text) + padding);
    }
  }
  applyColumnWidth(logical, width);
}

void VXLibraryViewController::columsDidChanged() {
  setUpTableColumns();
}
