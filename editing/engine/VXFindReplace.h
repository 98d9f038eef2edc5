#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "tagmodel/QMKAudioFile.h"

// Replaces text inside tag values. Plain mode replaces every occurrence of the search
// text. Regular-expression mode (ICU, with DOTALL and MULTILINE, plus CASE_INSENSITIVE when
// asked) replaces each match of the expression with the replacement taken literally;
// a match of no characters replaces nothing. The case-insensitive option applies in both
// modes. Pictures and other values that are not text are never touched.
class VXFindReplace {
 public:
  enum WhereType { AllTags = 0, SpecifiedTags = 1 };

  struct Options {
    QString find;
    QString replace;
    bool caseInsensitive = false;
    bool regex = false;
    int whereType = AllTags;
    quint32 specifyTagsValue = 0;  // bit set of tag groups, with SpecifiedTags
  };

  // One tag group of the chooser: its bit, its title text ("Title,") and the field keys it
  // covers. The custom-tag group covers both custom-tag maps and no field key.
  struct Group {
    int bit;
    QString title;
    QStringList fieldKeys;
  };
  static const QList<Group> &groups();
  static constexpr int kCustomTagsBit = 13;
  // The group titles of the set bits, in bit order ("Title,Album,").
  static QString getTitleWithTagsValue(quint32 value);
  // "Title" -> its bit; -1 for a name that is no group's.
  static int bitOfGroupName(const QString &name);

  explicit VXFindReplace(const Options &options);
  // False (with the reason) for an empty search text or an expression that does not compile.
  bool isValid(QString *problem = nullptr) const;

  // The value with the replacements made; equal to text when nothing matched.
  QString replaced(const QString &text) const;

  // Replaces in every text value of the map whose key passes keys (all when null); the keys
  // changed, with their new values, in map order.
  QMap<QString, QString> applyFindReplaceToDic(QMKFieldDictionary &dic,
                                               const QStringList *keys = nullptr) const;
  QMap<QString, QString> applyFindReplaceToDic(QMKCustomTags &dic) const;

  // The whole file within the scope: field values, then custom tags, then web-link custom
  // tags. A map that changed marks the file modified. The changed entries: field keys as they
  // are, custom tags as "custom:NAME", web-link ones as "url:NAME".
  QMap<QString, QString> applyFindReplaceToFile(QMKAudioFile &file) const;

  // The first match of expression in text, or "" (none, empty pattern, invalid pattern).
  static QString firstMatchStringWithSrc(const QString &text, const QString &expression,
                                         bool caseInsensitive, QString *error = nullptr);

  ~VXFindReplace();
  VXFindReplace(const VXFindReplace &) = delete;
  VXFindReplace &operator=(const VXFindReplace &) = delete;

 private:
  struct Compiled;
  Options options_;
  Compiled *compiled_ = nullptr;  // the expression, in regular-expression mode
  QString compileError_;
};
