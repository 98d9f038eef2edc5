/*
 * Runs the library's search and sort. A fixed table of search categories and a fixed table of sort
 * commands are each resolved to catalogue columns. They fill the two menus, and each menu choice
 * comes back as an integer tag stored in the action's data. A search filters the controller's
 * aryItems_ through the key cache into filteredList_ and filteredIndexset_. A sort command
 * reorders aryItems_ through the key cache and then re-applies the search, while a header click
 * reorders the current list with the local sortBy. showCurrentSort keeps the header indicator,
 * sortColumn_, sortDescending_ and the menu's check mark in step, and both configure methods need
 * the controller's search field, search action and sort button to exist already.
 */
#include "library/VXLibrarySearchSort.h"

#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "library/MyTableHeaderView.h"
#include "library/VXColumnCatalog.h"
#include "library/VXLibraryKeyCache.h"
#include "library/VXLibraryViewController.h"
#include "library/VXStatusImages.h"
#include "platform/Localizer.h"
#include "platform/UserDefaults.h"

namespace {

// One search menu item. Its tag is stored in the action's data and in user defaults, and its
// titleKey is looked up through Localizer.
struct SearchCategory {
  int tag;
  const char *titleKey;
  const char *column;  // catalogue column whose value is compared
};

// Built once, on the first call. No entry has tag 6, so searchColumn returns null for that tag.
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

// A linear scan over the categories. A tag that matches no category yields null.
const VXColumnEntry *searchColumn(int tag) {
  for (const auto &c : searchCategories())
    if (c.tag == tag) return VXColumnCatalog::entry(QLatin1String(c.column));
  return nullptr;
}

// Sort commands: tag = key * 100 + direction.
const VXColumnEntry *sortCommandColumn(int key) {
  static const char *columns[] = {"Filename", "Title", "Artist", "Album", "AlbumArtist",
                                  "Composer", nullptr, "Genre",  "Year",  "Publisher"};
  // Key 6 and keys outside 0-9 return null. For those keys sortStyleChanged only updates the
  // button icon.
  if (key < 0 || key > 9 || !columns[key]) return nullptr;
  return VXColumnCatalog::entry(QLatin1String(columns[key]));
}

// One column submenu of the sort menu. tagBase is key * 100, and its ascending and descending
// actions get tagBase and tagBase + 1.
struct SortMenuEntry {
  const char *titleKey;
  int tagBase;
};

// Menu order differs from key order (Album 300 comes before Artist 200), so the tags, not the
// positions, tie each item to its column.
const SortMenuEntry kSortMenu[] = {
    {"sort_filename", 0},   {"sort_title", 100},       {"sort_album", 300},
    {"sort_artist", 200},   {"sort_albumartist", 400}, {"sort_genre", 700},
    {"sort_composer", 500}, {"sort_publisher", 900},   {"sort_year", 800},
};

// Sorts list in place by a column's value, compared code unit by code unit. Keys sit in
// one vector with their first eight UTF-16 units packed into two integers, so most
// comparisons never touch the strings and a long list sorts without chasing a pointer per
// comparison; stored values are read in place and the files are moved, not copied. Ties
// keep the list's order.
void sortBy(QMKAudioFileList &list, const VXColumnEntry &column, bool descending) {
  // Eight 16-bit units fill exactly two 64-bit words, four units each.
  constexpr int kPrefix = 8;
  struct Keyed {
    quint64 hi, lo;  // units 0-3 and 4-7, zero-padded
    int pos;
  };
  const int n = int(list.size());
  std::vector<QStringView> keys(static_cast<size_t>(n));
  std::vector<QString> owned;  // computed keys
  // owned gets room for one copy per file only when the column's fieldKey is empty. Rows whose
  // value lands in scratch are copied into it.
  owned.reserve(size_t(column.fieldKey.isEmpty() ? n : 0));
  std::vector<Keyed> keyed;
  keyed.reserve(size_t(n));
  QString scratch;
  for (int i = 0; i < n; ++i) {
    // A null file pointer gets an empty view, which packs to all zeros. It therefore sorts first
    // when ascending and last when descending.
    const QString *value = list[i] ? column.valueRef(*list[i], scratch) : nullptr;
    QStringView v = value ? QStringView(*value) : QStringView();
    // valueRef wrote this row's value into scratch, which the next row overwrites. The copy kept
    // in owned gives the view something lasting to point at.
    if (value == &scratch) {
      owned.push_back(scratch);
      v = owned.back();
    }
    quint64 p[2] = {0, 0};
    // Each unit is shifted in from the right, and positions past the end add 0. For "Ab", p[0]
    // becomes 0x0041006200000000 and p[1] stays 0, so "Ab" sorts before "Abc", whose third unit is
    // non-zero.
    for (int u = 0; u < kPrefix; ++u)
      p[u / 4] = (p[u / 4] << 16) | (u < v.size() ? v.at(u).unicode() : 0);
    keyed.push_back({p[0], p[1], i});
    keys[size_t(i)] = v;
  }
  // Compares the two prefix words first, then the tails beyond unit 8 code unit by code unit, then
  // the original position. Position is compared ascending in both directions, so equal keys keep
  // their order.
  std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
    if (a.hi != b.hi) return descending ? a.hi > b.hi : a.hi < b.hi;
    if (a.lo != b.lo) return descending ? a.lo > b.lo : a.lo < b.lo;
    const QStringView ka = keys[size_t(a.pos)];
    const QStringView kb = keys[size_t(b.pos)];
    // The first eight units are equal when this is reached, so only the tails are compared. A key
    // of eight units or fewer has an empty tail.
    const QStringView ta = ka.size() > kPrefix ? ka.sliced(kPrefix) : QStringView();
    const QStringView tb = kb.size() > kPrefix ? kb.sliced(kPrefix) : QStringView();
    const int c = ta.compare(tb, Qt::CaseSensitive);
    if (c != 0) return descending ? c > 0 : c < 0;
    return a.pos < b.pos;
  });
  QMKAudioFileList out;
  out.reserve(n);
  // Each pointer is moved out of the old list in sorted order, and swap then puts the new order in
  // place.
  QMKAudioFilePtr *items = list.data();
  for (const auto &k : keyed) out.append(std::move(items[k.pos]));
  list.swap(out);
}

// The sort command key of a column, or -1 when the sort menu has none for it.
int sortCommandKeyOf(const QString &identifier) {
  // Scans all ten keys, so "Year" gives 8. Key 6 has no column and never matches.
  for (int key = 0; key <= 9; ++key)
    if (const VXColumnEntry *c = sortCommandColumn(key); c && c->identifier == identifier)
      return key;
  return -1;
}

}  // namespace

// keyCache_ is owned here and is used by applySearch and sortStyleChanged.
VXLibrarySearchSort::VXLibrarySearchSort(VXLibraryViewController &library)
    : lib_(library), keyCache_(std::make_unique<VXLibraryKeyCache>()) {}

VXLibrarySearchSort::~VXLibrarySearchSort() = default;

void VXLibrarySearchSort::configureSearchMenu() {
  // The menu is parented to the controller widget. The exclusive group unchecks the previous
  // category when another is checked.
  searchMenu_ = new QMenu(&lib_);
  auto *group = new QActionGroup(searchMenu_);
  group->setExclusive(true);
  for (const auto &c : searchCategories()) {
    QAction *a = searchMenu_->addAction(Localizer::tr(QLatin1String(c.titleKey)));
    a->setData(c.tag);
    a->setCheckable(true);
    group->addAction(a);
  }
  // Choosing any item runs setSearchCategoryFrom with that action.
  connect(searchMenu_, &QMenu::triggered, this, &VXLibrarySearchSort::setSearchCategoryFrom);
  // The menu opens just below the search field's left edge.
  connect(lib_.searchMenuAction_, &QAction::triggered, this, [this] {
    searchMenu_->popup(lib_.searchField_->mapToGlobal(QPoint(0, lib_.searchField_->height())));
  });
  // A stored tag that has a menu item is applied through it: the item is checked, the placeholder
  // is set and the tag is saved again. A stored tag with no item is kept as is, with nothing
  // checked.
  const int stored =
      int(UserDefaults::standard().integerForKey(VXLibraryViewController::SearchTypeKey));
  if (QAction *item = searchMenuItem(stored)) {
    setSearchCategoryFrom(item);
  } else {
    eumSearchType_ = stored;
  }
}

QAction *VXLibrarySearchSort::searchMenuItem(int tag) const {
  for (QAction *a : searchMenu_->actions())
    if (a->data().toInt() == tag) return a;
  return nullptr;
}

// Null is ignored. Each choice is written to user defaults and synchronized at once.
void VXLibrarySearchSort::setSearchCategoryFrom(QAction *item) {
  if (!item) return;
  eumSearchType_ = item->data().toInt();
  item->setChecked(true);
  lib_.searchField_->setPlaceholderText(item->text());
  UserDefaults::standard().setInteger(eumSearchType_, VXLibraryViewController::SearchTypeKey);
  UserDefaults::standard().synchronize();
}

void VXLibrarySearchSort::applySearch() {
  const QString text = lib_.searchField_->text();
  // Both results are cleared first, so empty text or an unknown category leaves no rows from the
  // previous search.
  filteredIndexset_.clear();
  filteredList_.clear();
  if (text.isEmpty()) {
    searchActive_ = false;
    return;
  }
  // The search is marked active before the column lookup. An unknown category therefore gives an
  // active search with an empty current list.
  searchActive_ = true;
  const VXColumnEntry *column = searchColumn(eumSearchType_);
  if (!column) return;
  // search returns positions in aryItems_. filteredList_ holds the files at those positions, in
  // the same order.
  filteredIndexset_ = keyCache_->search(lib_.aryItems_, *column, text);
  filteredList_.reserve(filteredIndexset_.size());
  for (int i : filteredIndexset_) filteredList_.append(lib_.aryItems_[i]);
}

void VXLibrarySearchSort::configureSortMenu() {
  // The menu is built once; later calls return without adding items twice.
  if (sortMenu_) return;
  sortMenu_ = new QMenu(&lib_);
  for (const auto &entry : kSortMenu) {
    QMenu *sub = sortMenu_->addMenu(Localizer::tr(QLatin1String(entry.titleKey)));
    // Each column submenu gets an ascending item (dir 0) and a descending item (dir 1); Album, for
    // example, gets tags 300 and 301.
    const QString keys[] = {QStringLiteral("sort_asend"), QStringLiteral("sort_desend")};
    for (int dir = 0; dir < 2; ++dir) {
      QAction *a = sub->addAction(Localizer::tr(keys[dir]));
      a->setData(entry.tagBase + dir);
      a->setCheckable(true);
      // Each action is captured so that its own tag is read when it fires.
      connect(a, &QAction::triggered, this, [this, a] { sortStyleChanged(a->data().toInt()); });
    }
  }
  // Check marks are reset from checkedSortTag_ each time the menu opens, because header clicks
  // change the sort without touching the menu.
  connect(sortMenu_, &QMenu::aboutToShow, this, &VXLibrarySearchSort::refreshSortMenu);
  lib_.btnSort_->setMenu(sortMenu_);
}

QAction *VXLibrarySearchSort::sortMenuItem(int tag) const {
  for (QAction *top : sortMenu_->actions())
    if (QMenu *sub = top->menu())
      for (QAction *a : sub->actions())
        if (a->data().toInt() == tag) return a;
  return nullptr;
}

// Checks only the action whose tag equals checkedSortTag_. When it is -1, every item is unchecked.
void VXLibrarySearchSort::refreshSortMenu() {
  for (QAction *top : sortMenu_->actions())
    if (QMenu *sub = top->menu())
      for (QAction *a : sub->actions())
        a->setChecked(checkedSortTag_ >= 0 && a->data().toInt() == checkedSortTag_);
}

void VXLibrarySearchSort::showCurrentSort(const QString &identifier, bool descending) {
  sortColumn_ = identifier;
  sortDescending_ = descending;
  const int key = sortCommandKeyOf(identifier);
  // "Year" descending, for example, gives key 8 and tag 801. A column with no sort command leaves
  // no check mark.
  checkedSortTag_ = key < 0 ? -1 : key * 100 + (descending ? 1 : 0);
  // columnOf returns -1 when the column isn't shown in the table, and the indicator is then
  // hidden.
  const int logical = lib_.model_->columnOf(identifier);
  lib_.header_->setSortIndicatorShown(logical >= 0);
  if (logical >= 0)
    lib_.header_->setSortIndicator(logical, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  refreshSortMenu();
}

void VXLibrarySearchSort::sortStyleChanged(int tag) {
  // Splits the tag into key and direction: 201 becomes key 2 (Artist) and direction 1
  // (descending).
  lastSortType_ = tag / 100;
  lastADType_ = tag % 100;
  if (const VXColumnEntry *column = sortCommandColumn(lastSortType_)) {
    // Files without a value go last either way: they are rarely what the user looks for.
    // The search is applied again so that the current list follows; the selected files
    // stay selected wherever the sort puts them.
    lib_.searchTimer_.stop();
    // A pending debounced search is stopped because applySearch inside already rebuilds the
    // current list. The selection is announced after keepSelectedFiles returns, because it
    // silences selection notices while it runs.
    lib_.keepSelectedFiles([&] {
      keyCache_->sort(lib_.aryItems_, *column, lastADType_ != 0);
      showCurrentSort(column->identifier, lastADType_ != 0);
      lib_.applySearch();
      lib_.reloadData();
    });
    lib_.notifySelectionChanged();
  }
  // The icon follows the chosen direction even when the key has no column.
  sortImageName_ =
      lastADType_ == 0 ? QStringLiteral("lib_sort_asend") : QStringLiteral("lib_sort_desend");
  lib_.btnSort_->setIcon(VXStatusImages::named(sortImageName_));
  refreshSortMenu();
}

void VXLibrarySearchSort::sortByColumn(const QString &identifier, Qt::SortOrder order) {
  const VXColumnEntry *entry = VXColumnCatalog::entry(identifier);
  QMKAudioFileList &list = lib_.currentList();
  // Unknown identifiers and empty lists are left alone. This sorts the list currentList returns,
  // using sortBy rather than the key cache.
  if (!entry || list.isEmpty()) return;
  lib_.keepSelectedFiles([&] {
    sortBy(list, *entry, order == Qt::DescendingOrder);
    lib_.reloadData();
  });
}

void VXLibrarySearchSort::headerSectionClicked(int logical) {
  // An out-of-range section gives an empty id. Sections whose id the catalogue has no entry for do
  // nothing.
  const QString id = lib_.model_->columnIdentifier(logical);
  if (!VXColumnCatalog::entry(id)) return;
  // The header flips its indicator on a click before it reports the click, so the order
  // follows what this class last sorted by, not the indicator.
  const bool again = lib_.header_->isSortIndicatorShown() && sortColumn_ == id;
  // The first click on a column sorts ascending, and repeated clicks on the same column alternate:
  // ascending, descending, ascending.
  const bool descending = again && !sortDescending_;
  // showCurrentSort runs first, so sortColumn_ and sortDescending_ already record this click when
  // the next click arrives.
  showCurrentSort(id, descending);
  sortByColumn(id, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}
