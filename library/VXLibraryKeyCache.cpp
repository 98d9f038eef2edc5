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
  posOf_.clear();
  slotFile_.clear();
  slotRevision_.clear();
  columns_.clear();
  seenRevision_ = 0;
  for (auto &v : scratch_) std::vector<quint32>().swap(v);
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
  std::fill(posOf_.begin(), posOf_.end(), -1);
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
      posOf_.push_back(-1);
      for (auto &c : columns_) {
        c->spans.emplace_back();
        c->ranks.push_back(0);
        c->ranked = false;
      }
      added = true;
    }
    files_[i] = file;
    slotOf_[i] = slot;
    posOf_[slot] = qint32(i);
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
  for (auto &c : columns_) compact(*c);
  if (added) seenRevision_ = 0;
}

// Retakes the keys of the files whose dictionary changed.
void VXLibraryKeyCache::refresh() {
  const quint64 latest = QMKFieldDictionary::latestRevision();
  for (size_t s = 0; s < slotFile_.size(); ++s) {
    if (posOf_[s] < 0 || !slotFile_[s]) continue;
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
    if (posOf_[s] >= 0 && slotFile_[s]) take(*c, quint32(s));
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
    if (posOf_[s] < 0 || c.spans[s].length == 0) continue;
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
  // Walk the slots, which lie in text order, and mark positions; then collect in order.
  std::vector<char> hit(files_.size(), 0);
  bool any = false;
  for (size_t s = 0; s < c.spans.size(); ++s) {
    if (c.spans[s].length < need || posOf_[s] < 0) continue;
    if (matcher.indexIn(c.key(quint32(s))) >= 0) {
      hit[size_t(posOf_[s])] = 1;
      any = true;
    }
  }
  if (!any) return found;
  for (size_t i = 0; i < hit.size(); ++i)
    if (hit[i]) found.append(int(i));
  return found;
}

void VXLibraryKeyCache::sort(QMKAudioFileList &list, const VXColumnEntry &entry, bool descending) {
  sync(list);
  Column &c = column(entry);
  rank(c);
  const size_t n = files_.size();
  // Counting sort by rank: buckets in the chosen direction, files without a value last,
  // positions within a bucket in list order.
  const quint32 buckets = c.rankCount + 1;
  const auto bucketOf = [&](quint32 r) {
    return r == 0 ? c.rankCount : descending ? c.rankCount - r : r - 1;
  };
  // Every pass reads in order and fetches its random reads ahead: waiting on memory for
  // each file is what made long lists slow. Scratch buffers are kept, as fresh ones this
  // large cost a page fault every few files.
  constexpr size_t kAhead = 16;
  std::vector<quint32> &start = scratch_[0];
  start.assign(buckets + 1, 0);
  std::vector<quint32> &bucketAt = scratch_[1];
  bucketAt.resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (i + 2 * kAhead < n) __builtin_prefetch(&c.ranks[slotOf_[i + 2 * kAhead]]);
    if (i + kAhead < n) __builtin_prefetch(&start[bucketOf(c.ranks[slotOf_[i + kAhead]]) + 1]);
    const quint32 b = bucketOf(c.ranks[slotOf_[i]]);
    bucketAt[i] = b;
    ++start[b + 1];
  }
  for (quint32 b = 0; b < buckets; ++b) start[b + 1] += start[b];
  std::vector<quint32> &from = scratch_[2];
  from.resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(&start[bucketAt[i + kAhead]]);
    from[start[bucketAt[i]]++] = quint32(i);
  }

  std::vector<quint32> &slotOf = scratch_[1];  // bucketAt is spent
  spare_.resize(qsizetype(n));
  QMKAudioFilePtr *items = list.data();
  QMKAudioFilePtr *sorted = spare_.data();
  for (size_t k = 0; k < n; ++k) {
    if (k + kAhead < n) {
      __builtin_prefetch(&items[from[k + kAhead]], 1);
      __builtin_prefetch(&slotOf_[from[k + kAhead]]);
    }
    const quint32 i = from[k];
    const quint32 slot = slotOf_[i];
    files_[k] = items[i].get();
    sorted[k] = std::move(items[i]);
    slotOf[k] = slot;
  }
  slotOf_.swap(slotOf);
  for (size_t k = 0; k < n; ++k) posOf_[slotOf_[k]] = qint32(k);
  list.swap(spare_);
}
