#include "library/VXLibraryKeyCache.h"

#include <QHash>
#include <QStringMatcher>
#include <algorithm>

#include "library/VXColumnCatalog.h"
#include "tagmodel/QMKFieldDictionary.h"

struct VXLibraryKeyCache::Column {
  struct Span {
    quint32 offset = 0, length = 0;
  };
  const VXColumnEntry *entry = nullptr;
  std::vector<char16_t> text;  // folded values back to back
  std::vector<Span> spans;     // per slot
  size_t liveUnits = 0;        // units of text still referenced by a span
  // Per slot: 0 without a value, otherwise 1 + the dense rank of the folded value, so a
  // sort command is a counting sort; valid while ranked.
  std::vector<quint32> ranks;
  quint32 rankCount = 0;
  bool ranked = false;
  std::vector<quint32> counts;  // per rank, listed files holding it; valid while counted
  bool counted = false;

  QStringView key(quint32 slot) const {
    const Span s = spans[slot];
    return QStringView(text.data() + s.offset, qsizetype(s.length));
  }
};

VXLibraryKeyCache::VXLibraryKeyCache() = default;
VXLibraryKeyCache::~VXLibraryKeyCache() = default;

void VXLibraryKeyCache::clear() {
  files_.clear();
  slotOf_.clear();
  slotFile_.clear();
  slotRevision_.clear();
  columns_.clear();
  seenRevision_ = 0;
  std::vector<quint32>().swap(start_);
  std::vector<Move>().swap(moves_);
  std::vector<quint64>().swap(hits_);
  spare_ = QMKAudioFileList();
}

void VXLibraryKeyCache::sync(const QMKAudioFileList &list) {
  bool same = files_.size() == size_t(list.size());
  for (qsizetype i = 0; same && i < list.size(); ++i) same = files_[size_t(i)] == list[i].get();
  if (!same) realign(list);
  if (seenRevision_ != QMKFieldDictionary::latestRevision()) refresh();
}

// Gives every file of list a slot, keeping the slots (and keys) of files seen before.
void VXLibraryKeyCache::realign(const QMKAudioFileList &list) {
  const size_t n = size_t(list.size());
  // Mostly free slots: start over rather than carry them.
  if (slotFile_.size() > 2 * n + 1024) clear();

  QHash<const QMKAudioFile *, quint32> known;
  known.reserve(qsizetype(files_.size()));
  for (size_t i = 0; i < files_.size(); ++i) known.insert(files_[i], slotOf_[i]);
  std::vector<char> claimed(slotFile_.size(), 0);
  files_.resize(n);
  slotOf_.resize(n);
  bool added = false;
  for (size_t i = 0; i < n; ++i) {
    const QMKAudioFile *file = list[qsizetype(i)].get();
    const auto it = known.constFind(file);
    quint32 slot;
    // A file listed twice gets a second slot, so every slot has one position.
    if (it != known.cend() && !claimed[*it]) {
      slot = *it;
      claimed[slot] = 1;
    } else {
      slot = quint32(slotFile_.size());
      slotFile_.push_back(file);
      slotRevision_.push_back(0);
      for (auto &c : columns_) {
        c->spans.emplace_back();
        c->ranks.push_back(0);
        c->ranked = false;
      }
      added = true;
    }
    files_[i] = file;
    slotOf_[i] = slot;
  }
  // Slots no longer listed drop their keys; their files may be gone.
  for (size_t s = 0; s < claimed.size(); ++s) {
    if (claimed[s]) continue;
    slotFile_[s] = nullptr;
    slotRevision_[s] = 0;
    for (auto &c : columns_) {
      c->liveUnits -= c->spans[s].length;
      c->spans[s] = {};
      c->ranks[s] = 0;
    }
  }
  for (auto &c : columns_) {
    compact(*c);
    c->counted = false;
  }
  if (added) seenRevision_ = 0;
}

// Retakes the keys of the files whose dictionary changed.
void VXLibraryKeyCache::refresh() {
  const quint64 latest = QMKFieldDictionary::latestRevision();
  for (size_t s = 0; s < slotFile_.size(); ++s) {
    if (!slotFile_[s]) continue;
    const quint64 revision = slotFile_[s]->dicReadInfo().revision();
    if (revision == slotRevision_[s]) continue;
    slotRevision_[s] = revision;
    for (auto &c : columns_) take(*c, quint32(s));
  }
  for (auto &c : columns_) compact(*c);
  seenRevision_ = latest;
}

VXLibraryKeyCache::Column &VXLibraryKeyCache::column(const VXColumnEntry &entry) {
  for (auto &c : columns_)
    if (c->entry == &entry) return *c;
  auto c = std::make_unique<Column>();
  c->entry = &entry;
  c->spans.resize(slotFile_.size());
  c->ranks.resize(slotFile_.size());
  for (size_t s = 0; s < slotFile_.size(); ++s)
    if (slotFile_[s]) take(*c, quint32(s));
  columns_.push_back(std::move(c));
  return *columns_.back();
}

void VXLibraryKeyCache::take(Column &c, quint32 slot) const {
  Column::Span &span = c.spans[slot];
  c.liveUnits -= span.length;
  span = {};
  c.ranked = false;
  QString scratch;
  const QString *value = c.entry->valueRef(*slotFile_[slot], scratch);
  if (!value || value->isEmpty()) return;
  const QString folded = value->toCaseFolded();
  span.offset = quint32(c.text.size());
  span.length = quint32(folded.size());
  c.text.insert(c.text.end(), folded.utf16(), folded.utf16() + folded.size());
  c.liveUnits += span.length;
}

// Rewrites the text without the values that were retaken, once they are the larger part.
void VXLibraryKeyCache::compact(Column &c) const {
  if (c.text.size() <= 2 * c.liveUnits + 4096) return;
  std::vector<char16_t> text;
  text.reserve(c.liveUnits);
  for (Column::Span &span : c.spans) {
    const auto from = c.text.begin() + span.offset;
    span.offset = quint32(text.size());
    text.insert(text.end(), from, from + span.length);
  }
  c.text.swap(text);
}

void VXLibraryKeyCache::rank(Column &c) const {
  if (c.ranked) return;
  // Sorting on the first eight units packed into two integers settles most comparisons
  // without reading the text.
  struct Keyed {
    quint64 hi, lo;
    quint32 slot;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(files_.size());
  for (size_t s = 0; s < c.spans.size(); ++s) {
    c.ranks[s] = 0;
    if (!slotFile_[s] || c.spans[s].length == 0) continue;
    const QStringView v = c.key(quint32(s));
    quint64 p[2] = {0, 0};
    for (int u = 0; u < 8; ++u) p[u / 4] = (p[u / 4] << 16) | (u < v.size() ? v[u].unicode() : 0);
    keyed.push_back({p[0], p[1], quint32(s)});
  }
  const auto order = [&](const Keyed &a, const Keyed &b) {
    if (a.hi != b.hi) return a.hi < b.hi;
    if (a.lo != b.lo) return a.lo < b.lo;
    return c.key(a.slot).compare(c.key(b.slot), Qt::CaseSensitive) < 0;
  };
  std::sort(keyed.begin(), keyed.end(), order);
  quint32 r = 0;
  for (size_t k = 0; k < keyed.size(); ++k) {
    if (k == 0 || order(keyed[k - 1], keyed[k])) ++r;
    c.ranks[keyed[k].slot] = r;
  }
  c.rankCount = r;
  c.ranked = true;
  c.counted = false;
}

QList<int> VXLibraryKeyCache::search(const QMKAudioFileList &list, const VXColumnEntry &entry,
                                     const QString &text) {
  QList<int> found;
  if (text.isEmpty()) return found;
  sync(list);
  const Column &c = column(entry);
  // Folding both sides code point by code point matches a case-insensitive comparison.
  const QString needle = text.toCaseFolded();
  const QStringMatcher matcher(needle, Qt::CaseSensitive);
  const quint32 need = quint32(needle.size());
  // Walk the slots, which lie in text order, marking hits in a bit set small enough to stay
  // in the cache; then walk the positions.
  std::vector<quint64> &hit = hits_;
  hit.assign((c.spans.size() + 63) / 64, 0);
  bool any = false;
  for (size_t s = 0; s < c.spans.size(); ++s) {
    if (c.spans[s].length < need || !slotFile_[s]) continue;
    if (matcher.indexIn(c.key(quint32(s))) >= 0) {
      hit[s / 64] |= quint64(1) << (s % 64);
      any = true;
    }
  }
  if (!any) return found;
  for (size_t i = 0; i < slotOf_.size(); ++i)
    if (hit[slotOf_[i] / 64] >> (slotOf_[i] % 64) & 1) found.append(int(i));
  return found;
}

// Files per rank among the listed files: a reorder leaves them as they are, so sort
// commands after the first skip counting.
void VXLibraryKeyCache::count(Column &c) const {
  if (c.counted) return;
  c.counts.assign(c.rankCount + 1, 0);
  for (size_t s = 0; s < c.ranks.size(); ++s)
    if (slotFile_[s]) ++c.counts[c.ranks[s]];
  c.counted = true;
}

void VXLibraryKeyCache::sort(QMKAudioFileList &list, const VXColumnEntry &entry, bool descending) {
  sync(list);
  Column &c = column(entry);
  rank(c);
  count(c);
  const size_t n = files_.size();
  // Counting sort by rank: buckets in the chosen direction, files without a value last,
  // positions within a bucket in list order.
  const quint32 last = c.rankCount;
  const auto bucketOf = [&](quint32 r) { return r == 0 ? last : descending ? last - r : r - 1; };
  const auto rankOf = [&](quint32 b) { return b == last ? 0 : descending ? last - b : b + 1; };
  start_.resize(size_t(last) + 1);
  quint32 at = 0;
  for (quint32 b = 0; b <= last; ++b) {
    start_[b] = at;
    at += c.counts[rankOf(b)];
  }

  // Both passes read in order and fetch their random reads ahead: waiting on memory for
  // each file is what made long lists slow. Scratch buffers are kept, as fresh ones this
  // large cost a page fault every few files.
  constexpr size_t kAhead = 32;
  moves_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n) __builtin_prefetch(&c.ranks[slotOf_[i + 2 * kAhead]]);
    if (i + kAhead < n) __builtin_prefetch(&start_[bucketOf(c.ranks[slotOf_[i + kAhead]])]);
    const quint32 slot = slotOf_[i];
    moves_[start_[bucketOf(c.ranks[slot])]++] = {quint32(i), slot};
  }

  spare_.resize(qsizetype(n));
  QMKAudioFilePtr *items = list.data();
  QMKAudioFilePtr *sorted = spare_.data();
  for (size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) __builtin_prefetch(&items[moves_[k + kAhead].from], 1);
    const Move m = moves_[k];
    files_[k] = items[m.from].get();
    sorted[k] = std::move(items[m.from]);
    slotOf_[k] = m.slot;
  }
  list.swap(spare_);
}
