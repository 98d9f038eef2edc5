#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <variant>

#include "compnents/Shared/Artwork.h"

using QMKArtworkList = QList<Artwork>;

// A field value: text for every field except "AlbumImg", which holds the picture list.
using QMKFieldValue = std::variant<QString, QMKArtworkList>;

// The field dictionary of an audio file: field key -> value. Keys iterate sorted, which
// keeps dumps and archives stable.
//
// Every change, and every hand-out of mutable access, gives the dictionary a new revision
// drawn from one process-wide sequence, so a cache of values taken from many dictionaries
// can tell in one read whether anything changed since (latestRevision()) and, if so, which
// dictionaries (revision()). Change it through this class, not through a QMap reference.
class QMKFieldDictionary : public QMap<QString, QMKFieldValue> {
  using Base = QMap<QString, QMKFieldValue>;

 public:
  QMKFieldDictionary() = default;
  QMKFieldDictionary(const QMKFieldDictionary &other) : Base(other) {}
  QMKFieldDictionary(QMKFieldDictionary &&other) noexcept : Base(std::move(other)) {
    other.touch();
  }
  QMKFieldDictionary &operator=(const QMKFieldDictionary &other) {
    Base::operator=(other);
    touch();
    return *this;
  }
  QMKFieldDictionary &operator=(QMKFieldDictionary &&other) noexcept {
    Base::operator=(std::move(other));
    touch();
    other.touch();
    return *this;
  }

  // Unique across all dictionaries and changes; never 0.
  quint64 revision() const { return revision_; }
  // The revision handed out last, to any dictionary.
  static quint64 latestRevision();
  // Marks the values changed (also for values derived from them elsewhere).
  void touch() { revision_ = nextRevision(); }

  // --- QMap's mutators, counted ---
  using Base::begin;
  using Base::end;
  using Base::find;
  using Base::first;
  using Base::last;
  using Base::operator[];
  iterator insert(const QString &key, const QMKFieldValue &value) {
    touch();
    return Base::insert(key, value);
  }
  iterator insert(const_iterator pos, const QString &key, const QMKFieldValue &value) {
    touch();
    return Base::insert(pos, key, value);
  }
  void insert(const Base &map) {
    touch();
    Base::insert(map);
  }
  qsizetype remove(const QString &key) {
    touch();
    return Base::remove(key);
  }
  template <typename Predicate>
  qsizetype removeIf(Predicate pred) {
    touch();
    return Base::removeIf(pred);
  }
  QMKFieldValue take(const QString &key) {
    touch();
    return Base::take(key);
  }
  void clear() {
    touch();
    Base::clear();
  }
  iterator erase(const_iterator it) {
    touch();
    return Base::erase(it);
  }
  iterator erase(const_iterator first, const_iterator last) {
    touch();
    return Base::erase(first, last);
  }
  void swap(QMKFieldDictionary &other) noexcept {
    touch();
    other.touch();
    Base::swap(other);
  }
  QMKFieldValue &operator[](const QString &key) {
    touch();
    return Base::operator[](key);
  }
  iterator find(const QString &key) {
    touch();
    return Base::find(key);
  }
  iterator begin() {
    touch();
    return Base::begin();
  }
  iterator end() {
    touch();
    return Base::end();
  }
  QMKFieldValue &first() {
    touch();
    return Base::first();
  }
  QMKFieldValue &last() {
    touch();
    return Base::last();
  }

  // Text under key; a null QString when absent or when the value is the picture list.
  QString text(const QString &key) const;
  bool hasText(const QString &key) const;
  // Stores text; a null QString removes the key (an absent value clears a field).
  void setText(const QString &key, const QString &value);
  // The picture list under key, or null when absent / not a list.
  QMKArtworkList *artworkList(const QString &key);
  const QMKArtworkList *artworkList(const QString &key) const;

 private:
  static quint64 nextRevision();
  quint64 revision_ = nextRevision();
};
