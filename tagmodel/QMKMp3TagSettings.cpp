/*
 * Holds the six tag-writing settings behind one mutex, loaded from the user-defaults store when
 * the shared instance is made. load reads each key through a lookup function, converts typed
 * values and text by the same rules and applies defaults. It then sets all six under one lock.
 * reload uses the store, while applyOverrides lays the given values over the current ones without
 * writing the store. The single setters change memory only; updateSettings also writes the store
 * and synchronizes it.
 */
#include "tagmodel/QMKMp3TagSettings.h"

#include "platform/UserDefaults.h"

namespace {

// Reads the forms a value takes in the store (typed, or text from the INI file or the
// command line) the way the store's own typed getters do.
bool toBool(const QVariant &v, bool absent) {
  // An absent key gives the caller's default, not false.
  if (!v.isValid()) return absent;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool();
  if (v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray) {
    const QString t = v.toString().trimmed().toLower();
    // "Yes" and " TRUE " are true, "0.0" is false, and "off" is false because it is not a number.
    if (t == u"true" || t == u"yes" || t == u"y" || t == u"t") return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
  }
  bool ok = false;
  // Other types, such as an int, are true when they are non-zero.
  const double d = v.toDouble(&ok);
  return ok && d != 0;
}

qint64 toInteger(const QVariant &v) {
  if (!v.isValid()) return 0;
  if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? 1 : 0;
  bool ok = false;
  if (v.metaType().id() == QMetaType::QString || v.metaType().id() == QMetaType::QByteArray) {
    const QString t = v.toString().trimmed();
    // "12" gives 12 and "3.7" gives 3 by truncation. A value beyond about ±9.2e18 gives 0, so the
    // cast cannot overflow.
    const qint64 i = t.toLongLong(&ok);
    if (ok) return i;
    const double d = t.toDouble(&ok);
    return ok && d > -9.2e18 && d < 9.2e18 ? qint64(d) : 0;
  }
  const double d = v.toDouble(&ok);
  return ok && d > -9.2e18 && d < 9.2e18 ? qint64(d) : 0;
}

QString toText(const QVariant &v) {
  // A value that cannot become text gives an empty string, which load turns into the "0x" default.
  if (!v.isValid() || !v.canConvert<QString>()) return {};
  return v.toString();
}

}  // namespace

QMKMp3TagSettings &QMKMp3TagSettings::sharedSettings() {
  // Function-local static: created and loaded once, also when first used from several threads.
  static QMKMp3TagSettings instance;
  return instance;
}

QMKMp3TagSettings::QMKMp3TagSettings() {
  reload();
}

void QMKMp3TagSettings::reload() {
  load([](const QString &key) { return UserDefaults::standard().objectForKey(key); });
}

void QMKMp3TagSettings::applyOverrides(const QVariantMap &values) {
  QVariantMap current;
  {
    // The snapshot is taken under the lock and the lock is released before load, which locks the
    // same non-recursive mutex again.
    QMutexLocker lock(&mutex_);
    current = {{QMKSettingsKey::StripAPE, stripAPETag_},
               {QMKSettingsKey::StripID3V1, stripID3V1Tag_},
               {QMKSettingsKey::StripID3V1InFlac, stripID3V1InFlacFile_},
               {QMKSettingsKey::PreferedFlacFmt, preferedFlacTagFmt_},
               {QMKSettingsKey::TrackNumFmt, trackNumFmt_},
               {QMKSettingsKey::ID3Version, ID3VersionNum_}};
  }
  load([&](const QString &key) {
    // Keys missing from values keep their current typed values, which go through the same
    // conversions.
    return values.contains(key) ? values.value(key) : current.value(key);
  });
}

void QMKMp3TagSettings::load(const std::function<QVariant(const QString &)> &lookup) {
  const bool stripAPE = toBool(lookup(QMKSettingsKey::StripAPE), false);
  const bool stripID3V1 = toBool(lookup(QMKSettingsKey::StripID3V1), true);
  QString fmt = toText(lookup(QMKSettingsKey::TrackNumFmt));
  // An empty or absent format falls back to "0x".
  if (fmt.isEmpty()) fmt = QStringLiteral("0x");
  qint64 version = toInteger(lookup(QMKSettingsKey::ID3Version));
  // An absent version reads as 0 and becomes 4; any value of 1 or more, such as 7, is kept as it
  // is.
  if (version < 1) version = 4;
  const bool stripFlacID3V1 = toBool(lookup(QMKSettingsKey::StripID3V1InFlac), false);
  const qint64 flacFmt = toInteger(lookup(QMKSettingsKey::PreferedFlacFmt));

  // All values are converted before the lock is taken, so readers never see a mix of old and new
  // settings.
  QMutexLocker lock(&mutex_);
  stripAPETag_ = stripAPE;
  stripID3V1Tag_ = stripID3V1;
  trackNumFmt_ = fmt;
  ID3VersionNum_ = version;
  stripID3V1InFlacFile_ = stripFlacID3V1;
  preferedFlacTagFmt_ = flacFmt;
}

bool QMKMp3TagSettings::stripAPETag() const {
  QMutexLocker lock(&mutex_);
  return stripAPETag_;
}
void QMKMp3TagSettings::setStripAPETag(bool v) {
  QMutexLocker lock(&mutex_);
  stripAPETag_ = v;
}
bool QMKMp3TagSettings::stripID3V1Tag() const {
  QMutexLocker lock(&mutex_);
  return stripID3V1Tag_;
}
void QMKMp3TagSettings::setStripID3V1Tag(bool v) {
  QMutexLocker lock(&mutex_);
  stripID3V1Tag_ = v;
}
bool QMKMp3TagSettings::stripID3V1InFlacFile() const {
  QMutexLocker lock(&mutex_);
  return stripID3V1InFlacFile_;
}
void QMKMp3TagSettings::setStripID3V1InFlacFile(bool v) {
  QMutexLocker lock(&mutex_);
  stripID3V1InFlacFile_ = v;
}
qint64 QMKMp3TagSettings::preferedFlacTagFmt() const {
  QMutexLocker lock(&mutex_);
  return preferedFlacTagFmt_;
}
void QMKMp3TagSettings::setPreferedFlacTagFmt(qint64 v) {
  QMutexLocker lock(&mutex_);
  preferedFlacTagFmt_ = v;
}
QString QMKMp3TagSettings::trackNumFmt() const {
  QMutexLocker lock(&mutex_);
  return trackNumFmt_;
}
void QMKMp3TagSettings::setTrackNumFmt(const QString &v) {
  QMutexLocker lock(&mutex_);
  trackNumFmt_ = v;
}
qint64 QMKMp3TagSettings::ID3VersionNum() const {
  QMutexLocker lock(&mutex_);
  return ID3VersionNum_;
}
void QMKMp3TagSettings::setID3VersionNum(qint64 v) {
  QMutexLocker lock(&mutex_);
  ID3VersionNum_ = v;
}

void QMKMp3TagSettings::updateSettings(bool stripAPE, bool stripID3V1, const QString &trackNumFmt,
                                       qint64 id3vNum, bool stripFlacID3V1,
                                       qint64 preferedFlacFmt) {
  {
    QMutexLocker lock(&mutex_);
    stripAPETag_ = stripAPE;
    stripID3V1Tag_ = stripID3V1;
    trackNumFmt_ = trackNumFmt;
    ID3VersionNum_ = id3vNum;
    stripID3V1InFlacFile_ = stripFlacID3V1;
    preferedFlacTagFmt_ = preferedFlacFmt;
  }
  // The store is written after the lock is released; memory already holds the new values.
  UserDefaults &store = UserDefaults::standard();
  store.setBool(stripAPE, QMKSettingsKey::StripAPE);
  store.setBool(stripID3V1, QMKSettingsKey::StripID3V1);
  store.setString(trackNumFmt, QMKSettingsKey::TrackNumFmt);
  store.setInteger(id3vNum, QMKSettingsKey::ID3Version);
  store.setBool(stripFlacID3V1, QMKSettingsKey::StripID3V1InFlac);
  store.setInteger(preferedFlacFmt, QMKSettingsKey::PreferedFlacFmt);
  store.synchronize();
}

QString QMKMp3TagSettings::getTrackNumFmt() const {
  const QString fmt = trackNumFmt();
  // With "0x", track 7 prints as "07"; with "00x" it prints as "007"; any other format prints it
  // unpadded as "7".
  if (fmt == u"0x") return QStringLiteral("%02d");
  if (fmt == u"00x") return QStringLiteral("%03d");
  return QStringLiteral("%d");
}
