#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>

// How tags are written, loaded from the user-defaults store on first use.
class QMKMp3TagSettings {
public:
  static QMKMp3TagSettings &sharedSettings();
  // Re-reads the store (tests, and after the store is replaced).
  void reload();
  // Takes values for some of the six keys from `values` (by user-defaults key, read with the
  // same rules as the store) without touching the store: settings for one run only.
  void applyOverrides(const QVariantMap &values);

  bool stripAPETag() const;
  void setStripAPETag(bool v);
  bool stripID3V1Tag() const;
  void setStripID3V1Tag(bool v);
  bool stripID3V1InFlacFile() const;
  void setStripID3V1InFlacFile(bool v);
  qint64 preferedFlacTagFmt() const;
  void setPreferedFlacTagFmt(qint64 v);
  QString trackNumFmt() const;
  void setTrackNumFmt(const QString &v);
  qint64 ID3VersionNum() const;
  void setID3VersionNum(qint64 v);

  void updateSettings(bool stripAPE, bool stripID3V1, const QString &trackNumFmt, qint64 id3vNum,
                      bool stripFlacID3V1, qint64 preferedFlacFmt);
  // printf-style format of one track or disc number: "%02d", "%03d" or "%d".
  QString getTrackNumFmt() const;

private:
  QMKMp3TagSettings();
  // Loads all six properties; `lookup` gives an invalid QVariant for an absent key.
  void load(const std::function<QVariant(const QString &key)> &lookup);
  mutable QMutex mutex_;
  bool stripAPETag_ = false;
  bool stripID3V1Tag_ = true;
  bool stripID3V1InFlacFile_ = false;
  qint64 preferedFlacTagFmt_ = 0;
  QString trackNumFmt_ = QStringLiteral("0x");
  qint64 ID3VersionNum_ = 4;
};

// User-defaults keys of the tag-writing settings.
namespace QMKSettingsKey {
inline const QString StripAPE = QStringLiteral("bStripAPEINMP3");
inline const QString StripID3V1 = QStringLiteral("bStripID3V1INMP3");
inline const QString StripID3V1InFlac = QStringLiteral("bStripID3V1InFlacFileKey");
inline const QString PreferedFlacFmt = QStringLiteral("PreferedTagFmtInFlacFileKey");
inline const QString TrackNumFmt = QStringLiteral("TrackDiscNumFormatTypeKey");
inline const QString ID3Version = QStringLiteral("ID3V2SaveTagMajorVersionKey");
}  // namespace QMKSettingsKey
