#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "tagmodel/QMKFieldDictionary.h"

// One apply-to-all record: the value a pane wants written into every file of the list.
// Custom-tag records use the same shape, with the custom tag's key and text.
struct VXApplyAllItem {
  QString mapKey;                       // field key (or custom tag key)
  std::optional<QMKFieldValue> string;  // absent: the field is removed from every file
  bool useFilename = false;             // "Title" only: each file takes its own file name
  bool inStars = false;  // "Rating" only: the value is a star count, stored in each file's scale

  static VXApplyAllItem text(const QString &key, const QString &value) {
    return {key, QMKFieldValue(value), false};
  }
  static VXApplyAllItem removal(const QString &key) { return {key, std::nullopt, false}; }
  static VXApplyAllItem stars(const QString &key, int stars) {
    return {key, QMKFieldValue(QString::number(stars)), false, true};
  }
};

using VXApplyAllItems = QList<VXApplyAllItem>;
