// Comparison with the values a tag holds; the readers of each format fill them.
#include "tagmodel/QMKHeldValues.h"

#include <QRegularExpression>

namespace {

bool sameText(const QString &held, const QString &value) {
  if (held.isNull()) return value.isEmpty();
  return held == value;
}

const QString kBPM = QStringLiteral("BPM");

}  // namespace

bool QMKHeldValues::holdsText(const QString &key, const QString &value) const {
  return sameText(fields.text(key), value);
}

bool QMKHeldValues::holdsCustomTag(const QString &key, const QString &value) const {
  return sameText(customTags.value(key), value);
}

bool QMKHeldValues::holdsURLCustomTag(const QString &key, const QString &value) const {
  return sameText(urlCustomTags.value(key), value);
}

namespace QMKNumberField {

bool isNumberField(const QString &key) {
  return key == QMKField::Track || key == QMKField::DiscNumber || key == kBPM ||
         key == QMKField::Rating;
}

bool isNumberText(const QString &key, const QString &text) {
  // Digits, and for the pairs a "/" and the total; spaces are allowed around the parts.
  static const QRegularExpression number(QStringLiteral("^\\s*\\d+\\s*$"));
  static const QRegularExpression pair(QStringLiteral("^\\s*\\d*\\s*(/\\s*\\d*\\s*)?$"));
  static const QRegularExpression digit(QStringLiteral("\\d"));
  const bool withTotal = key == QMKField::Track || key == QMKField::DiscNumber;
  if (!withTotal) return number.match(text).hasMatch();
  return pair.match(text).hasMatch() && text.contains(digit);
}

}  // namespace QMKNumberField
