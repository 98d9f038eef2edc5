#pragma once

#include <QByteArray>
#include <QMutex>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

// The user-defaults store: an INI file under $XDG_CONFIG_HOME/QuillMark/ with a layer of
// registered defaults beneath it. A value read falls back to the registered default and
// then to the type's empty value. Safe to use from any thread.
class UserDefaults {
 public:
  static UserDefaults &standard();
  // Drops the shared store so the next standard() re-opens the file under the current
  // XDG_CONFIG_HOME; tests call it after pointing XDG_CONFIG_HOME elsewhere.
  static void resetStandard();

  explicit UserDefaults(const QString &iniPath);

  void registerDefaults(const QVariantMap &defaults);
  QVariantMap registeredDefaults() const;

  QVariant objectForKey(const QString &key) const;
  bool hasStoredValue(const QString &key) const;

  bool boolForKey(const QString &key) const;
  qint64 integerForKey(const QString &key) const;
  double doubleForKey(const QString &key) const;
  QString stringForKey(const QString &key) const;
  QStringList stringListForKey(const QString &key) const;
  // Any stored list; a single stored value reads as a one-element list (the INI file does
  // not tell a one-element list from its element).
  QVariantList arrayForKey(const QString &key) const;
  QVariantMap dictionaryForKey(const QString &key) const;
  QByteArray dataForKey(const QString &key) const;

  void setObject(const QVariant &value, const QString &key);  // invalid value removes
  void setBool(bool value, const QString &key);
  void setInteger(qint64 value, const QString &key);
  void setDouble(double value, const QString &key);
  void setString(const QString &value, const QString &key);
  void removeObjectForKey(const QString &key);

  bool synchronize();  // write to disk now; false when the file could not be written
  QString filePath() const;

 private:
  mutable QMutex mutex_;
  std::unique_ptr<QSettings> settings_;
  QVariantMap defaults_;
};
