/*
 * Implements the process-wide revision counter and the typed accessors of the field dictionary.
 * One atomic counter supplies every revision. Relaxed ordering is enough because each value only
 * has to be unique. The read accessors go through constFind and cend, which leave the revision
 * alone, while the mutable lookups bump it.
 */
#include "tagmodel/QMKFieldDictionary.h"

#include <atomic>

namespace {
std::atomic<quint64> gRevision{0};
}  // namespace

quint64 QMKFieldDictionary::nextRevision() {
  // Adding 1 to the old value makes revisions start at 1, and latestRevision() then equals the
  // last one handed out.
  return gRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

quint64 QMKFieldDictionary::latestRevision() {
  return gRevision.load(std::memory_order_relaxed);
}

QString QMKFieldDictionary::text(const QString &key) const {
  const auto it = constFind(key);
  if (it == cend()) return QString();
  if (const QString *s = std::get_if<QString>(&it.value())) return *s;
  return QString();
}

bool QMKFieldDictionary::hasText(const QString &key) const {
  const auto it = constFind(key);
  return it != cend() && std::holds_alternative<QString>(it.value());
}

void QMKFieldDictionary::setText(const QString &key, const QString &value) {
  // A null key is ignored. A null value removes the key and bumps the revision even when the key
  // was absent.
  if (key.isNull()) return;
  if (value.isNull()) {
    remove(key);
    return;
  }
  insert(key, value);
}

QMKArtworkList *QMKFieldDictionary::artworkList(const QString &key) {
  // The non-const find bumps the revision, because the caller gets a pointer it may change
  // through.
  const auto it = find(key);
  if (it == end()) return nullptr;
  return std::get_if<QMKArtworkList>(&it.value());
}

const QMKArtworkList *QMKFieldDictionary::artworkList(const QString &key) const {
  const auto it = constFind(key);
  if (it == cend()) return nullptr;
  return std::get_if<QMKArtworkList>(&it.value());
}
