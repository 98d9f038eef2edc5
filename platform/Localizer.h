#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <type_traits>

// Localisation keys to English wording, from the string table resources/Localizable.strings
// ("key" = "value"; lines), plus the printf-style formatting the texts use.
class Localizer {
 public:
  // The wording for `key`, or the key itself when the table has no entry.
  static QString tr(const QString &key);
  static bool contains(const QString &key);

  // Fills a printf-style format: %@ (text), %d %i %ld %lld %lu %u (integers, with optional
  // zero padding and width: %02d, %03d), %f with precision (%.2f), %x, %c, %s, %% and
  // positional forms (%1$@). A conversion without an argument stays as written.
  static QString format(const QString &fmt, const QVariantList &args);
  template <typename... Args>
  static QString format(const QString &fmt, const Args &...args) {
    return format(fmt, QVariantList{toArgument(args)...});
  }
  // format(tr(key), args...).
  template <typename... Args>
  static QString trFormat(const QString &key, const Args &...args) {
    return format(tr(key), QVariantList{toArgument(args)...});
  }

  // Parses the text of a string table; malformed lines are skipped.
  static QHash<QString, QString> parseTable(const QString &text);

 private:
  template <typename T>
  static QVariant toArgument(const T &value) {
    if constexpr (std::is_same_v<T, bool>)
      return QVariant(value);
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
      return QVariant(qlonglong(value));
    else if constexpr (std::is_integral_v<T>)
      return QVariant(qulonglong(value));
    else if constexpr (std::is_floating_point_v<T>)
      return QVariant(double(value));
    else if constexpr (std::is_enum_v<T>)
      return QVariant(qlonglong(value));
    else if constexpr (std::is_convertible_v<T, QString>)
      return QVariant(QString(value));
    else
      return QVariant::fromValue(value);
  }
};
