#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

class Artwork;

// Stateless helpers shared across the application.
class GlobalFun {
 public:
  static QString getTimeStringBySecond(double seconds);
  static QString getMTimeStringBySecond(double seconds);
  static QString makeSureFullPathIdentical(const QString &path, const QString &extension);
  static bool MakeSureFolderExsist(const QString &folderPath);
  static QStringList fileListAtDirenctory(const QString &folderPath, const QStringList &filter);
  static QByteArray image(const Artwork &image, const QString &typeName);
  static QSize getSizeWithOrigin(const QSize &origin, const QSize &max);
  static QString getAppVersion();
  // "2.1" -> "2.1.0", "3.4.5.6" -> "3.4.5": always exactly three components.
  static QString threePartVersion(const QString &version);
  static QString getSystemVersionString();
  static QString RealHomeDirectory();
  static QString getProductName();
  // Lyrics without their time and header tags ("[00:12.30]", "[ti:Song]") and without white
  // space at both ends, when the "TrimLRCTime" setting is on; unchanged when it is off.
  static QString trimUselessInfoInLRC(const QString &text);
  static QString trimUselessInfoInLRC(const QString &text, bool trim);
  static QByteArray BookmarkDataForURL(const QString &path);
};
