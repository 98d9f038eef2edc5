/*
 * Keeps user preferences in an INI file through QSettings, with registered defaults answering keys
 * that were never stored. Every read goes through objectForKey, which takes the mutex, escapes the
 * key and prefers the stored value. The typed getters then coerce what QSettings hands back, often
 * text, into the type asked for. standard() creates one shared store at the XDG config path on
 * first use, and resetStandard() writes it out and drops it, so the next call reads the file
 * afresh.
 */
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <mutex>

namespace {

std::mutex standardMutex;
std::unique_ptr<UserDefaults> standardStore;

// Example: with XDG_CONFIG_HOME unset, the file is .config/QuillMark/QuillMark.ini under the home
// folder.
QString defaultIniPath() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid by the XDG rules and must be ignored.
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + "/.config";
  return QDir(base).filePath(QStringLiteral("QuillMark/QuillMark.ini"));
}

// QSettings reads '/' and '\' as group separators and drops leading ones, so a key holding
// a path would not read back under the same name.
QString storageKey(const QString &key) {
  // '%' is escaped too, so an escaped key cannot collide with one that already held the escape
  // text: "a/b" is stored as "a%2Fb", while "a%2Fb" is stored as "a%252Fb".
  if (!key.contains(u'/') && !key.contains(u'\\') && !key.contains(u'%')) return key;
  QString out;
  out.reserve(key.size() + 8);
  for (QChar c : key) {
    if (c == u'%')
      out += QStringLiteral("%25");
    else if (c == u'/')
      out += QStringLiteral("%2F");
    else if (c == u'\\')
      out += QStringLiteral("%5C");
    else
      out += c;
  }
  return out;
}

bool isList(const QVariant &v) {
  const int id = v.metaType().id();
  return id == QMetaType::QStringList || id == QMetaType::QVariantList;
}

// "YES" and " t " give true, as do "2" and "0.5" as non-zero numbers; "no", "0" and any other text
// give false.
bool textToBool(const QString &text) {
  const QString t = text.trimmed().toLower();
  if (t == u"true" || t == u"yes" || t == u"y" || t == u"t") return true;
  bool ok = false;
  const double d = t.toDouble(&ok);
  return ok && d != 0;
}

// Whole numbers parse directly. Otherwise a double is truncated toward zero ("3.9" gives 3) when
// it fits in qint64, whose limit is about 9.22e18. "true" in any case gives 1, and everything
// else, such as "1e30", gives 0.
qint64 textToInteger(const QString &text) {
  const QString t = text.trimmed();
  bool ok = false;
  const qint64 i = t.toLongLong(&ok);
  if (ok) return i;
  const double d = t.toDouble(&ok);
  if (ok && d > -9.2e18 && d < 9.2e18) return static_cast<qint64>(d);
  if (t.compare(u"true", Qt::CaseInsensitive) == 0) return 1;
  return 0;
}

}  // namespace

UserDefaults &UserDefaults::standard() {
  std::lock_guard lock(standardMutex);
  if (!standardStore) standardStore = std::make_unique<UserDefaults>(defaultIniPath());
  return *standardStore;
}

// The store is moved out under the lock and written after the lock is released, so the file write
// does not block other callers of standard(). The old store is destroyed on return, and the next
// standard() builds a new one.
void UserDefaults::resetStandard() {
  std::unique_ptr<UserDefaults> old;
  {
    std::lock_guard lock(standardMutex);
    old = std::move(standardStore);
  }
  if (old) old->synchronize();
}

UserDefaults::UserDefaults(const QString &iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {
  // QSettings writes itself back from events of the thread it belongs to; a worker that
  // created the store may have no event loop or may end.
  if (auto *app = QCoreApplication::instance(); app && QThread::currentThread() != app->thread())
    settings_->moveToThread(app->thread());
}

// Later calls add to or override earlier ones key by key; an invalid QVariant unregisters that
// key.
void UserDefaults::registerDefaults(const QVariantMap &defaults) {
  QMutexLocker lock(&mutex_);
  for (auto it = defaults.begin(); it != defaults.end(); ++it) {
    if (it.value().isValid())
      defaults_.insert(it.key(), it.value());
    else
      defaults_.remove(it.key());
  }
}

QVariantMap UserDefaults::registeredDefaults() const {
  QMutexLocker lock(&mutex_);
  return defaults_;
}

QVariant UserDefaults::objectForKey(const QString &key) const {
  QMutexLocker lock(&mutex_);
  const QString k = storageKey(key);
  if (settings_->contains(k)) {
    QVariant v = settings_->value(k);
    // QSettings writes an empty list as "@Invalid()"; only lists are ever stored that way.
    return v.isValid() ? v : QVariant(QStringList());
  }
  // Defaults are looked up by the raw key, not by the escaped one used in the file.
  return defaults_.value(key);
}

bool UserDefaults::hasStoredValue(const QString &key) const {
  QMutexLocker lock(&mutex_);
  return settings_->contains(storageKey(key));
}

bool UserDefaults::boolForKey(const QString &key) const {
  const QVariant v = objectForKey(key);
  switch (v.metaType().id()) {
    case QMetaType::Bool:
      return v.toBool();
    case QMetaType::QString:
      return textToBool(v.toString());
    case QMetaType::QByteArray:
      return textToBool(QString::fromUtf8(v.toByteArray()));
    default: {
      bool ok = false;
      const double d = v.toDouble(&ok);
      return ok && d != 0;
    }
  }
}

qint64 UserDefaults::integerForKey(const QString &key) const {
  const QVariant v = objectForKey(key);
  switch (v.metaType().id()) {
    case QMetaType::Bool:
      return v.toBool() ? 1 : 0;
    case QMetaType::QString:
      return textToInteger(v.toString());
    case QMetaType::QByteArray:
      return textToInteger(QString::fromUtf8(v.toByteArray()));
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      // Truncated toward zero, so 2.7 gives 2; a value outside the qint64 range gives 0.
      return d > -9.2e18 && d < 9.2e18 ? static_cast<qint64>(d) : 0;
    }
    default: {
      bool ok = false;
      const qint64 i = v.toLongLong(&ok);
      return ok ? i : 0;
    }
  }
}

double UserDefaults::doubleForKey(const QString &key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  bool ok = false;
  // Text is trimmed first, so " 1.5 " reads as 1.5; anything that cannot be parsed gives 0.
  const double d = v.metaType().id() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok)
                                                           : v.toDouble(&ok);
  return ok ? d : 0;
}

QString UserDefaults::stringForKey(const QString &key) const {
  const QVariant v = objectForKey(key);
  switch (v.metaType().id()) {
    case QMetaType::QString:
      return v.toString();
    case QMetaType::QByteArray:
      return QString::fromUtf8(v.toByteArray());
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
      return v.toString();
    // Lists, maps and missing keys give an empty string.
    default:
      return {};
  }
}

QStringList UserDefaults::stringListForKey(const QString &key) const {
  const QVariant v = objectForKey(key);
  if (isList(v)) {
    QStringList out;
    for (const QVariant &item : v.toList()) {
      // A list holding anything but text is not a string list.
      if (!item.canConvert<QString>() || item.metaType().id() == QMetaType::QVariantMap) return {};
      out << item.toString();
    }
    return out;
  }
  // QSettings reads a one-element list back as its element.
  if (v.metaType().id() == QMetaType::QString) return {v.toString()};
  return {};
}

QVariantList UserDefaults::arrayForKey(const QString &key) const {
  const QVariant v = objectForKey(key);
  if (isList(v)) return v.toList();
  if (!v.isValid()) return {};
  // A single stored value comes back as a one-item list, so "x" gives ["x"].
  return {v};
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::QVariantMap) return v.toMap();
  // A hash is returned as a map with the same entries.
  if (v.metaType().id() == QMetaType::QVariantHash) return v.toMap();
  return {};
}

QByteArray UserDefaults::dataForKey(const QString &key) const {
  const QVariant v = objectForKey(key);
  if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
  return {};
}

void UserDefaults::setObject(const QVariant &value, const QString &key) {
  // Storing an invalid QVariant is the same as removing the key.
  if (!value.isValid()) {
    removeObjectForKey(key);
    return;
  }
  QMutexLocker lock(&mutex_);
  settings_->setValue(storageKey(key), value);
}

void UserDefaults::setBool(bool value, const QString &key) {
  setObject(value, key);
}

void UserDefaults::setInteger(qint64 value, const QString &key) {
  setObject(value, key);
}

void UserDefaults::setDouble(double value, const QString &key) {
  setObject(value, key);
}

void UserDefaults::setString(const QString &value, const QString &key) {
  setObject(value, key);
}

void UserDefaults::removeObjectForKey(const QString &key) {
  QMutexLocker lock(&mutex_);
  settings_->remove(storageKey(key));
}

bool UserDefaults::synchronize() {
  QMutexLocker lock(&mutex_);
  // A QSettings keeps the first error it met for good, so the outcome of this write is
  // read from a fresh object sharing the same file and its pending changes.
  QSettings probe(settings_->fileName(), QSettings::IniFormat);
  probe.sync();
  // Only an access error counts as failure; a format error in the file still reports success.
  return probe.status() != QSettings::AccessError;
}

QString UserDefaults::filePath() const {
  QMutexLocker lock(&mutex_);
  return settings_->fileName();
}
