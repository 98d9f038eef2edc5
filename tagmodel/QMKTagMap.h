#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// One tag kind's map from field key to native identifier, in table row order.
class QMKTagMapDic {
public:
  QMKTagMapDic() = default;
  QMKTagMapDic(const QStringList &keys, const QStringList &nativeIds);

  // Native identifier of a field key; a null QString when the key has no entry.
  QString value(const QString &fieldKey) const;
  bool contains(const QString &fieldKey) const { return index_.contains(fieldKey); }
  // Whether some entry has this native identifier.
  bool containsNativeId(const QString &nativeId) const;
  int size() const { return int(entries_.size()); }
  QStringList keys() const;
  const QList<std::pair<QString, QString>> &entries() const { return entries_; }

private:
  QList<std::pair<QString, QString>> entries_;
  QHash<QString, QString> index_;
  QHash<QString, int> nativeIndex_;
};

// The field vocabulary's translation into each tag kind's native identifiers. Immutable
// after construction; read from any thread.
class QMKTagMap {
public:
  enum TagKind : qint64 { ID3v1 = 1, ID3v2 = 2, APE = 4, MP4 = 8, Xiph = 16, RiffInfo = 32 };

  static const QMKTagMap &sharedMap();

  // The map of one kind; the empty map for ID3v1; nullptr for anything not a kind.
  const QMKTagMapDic *getTagMapDicWithTagType(qint64 tagKind) const;
  // ID3v2 identifier of a field key; a null QString when it has none.
  QString getID3V2TagIDWithName(const QString &fieldKey) const;

private:
  QMKTagMap();
  QHash<QString, QMKTagMapDic> maps_;  // keyed by the kind's decimal text
};
