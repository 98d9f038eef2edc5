#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "platform/HttpClient.h"

// The online configuration: one flag, "ExperimentalKey1", fetched at start and whenever
// the application becomes active, at most once a minute. The service is named by the
// "OnlineConfigURL" setting, empty by default: with it empty nothing is sent, so a start
// does not tell anyone the program's and the system's versions. experimental() answers
// true in every case; the fetched value is only stored and announced.
class VXConfigManager : public QObject {
  Q_OBJECT
 public:
  static inline const QString kExperimentalKey = QStringLiteral("ExperimentalKey1");
  static inline const QString kDidChangeNotification =
      QStringLiteral("VXExperimentalConfigDidChangeNotificatin");

  static VXConfigManager &sharedInstance();

  // Starts a fetch unless one started less than 60 seconds ago.
  void getOnlineConfig();
  // Sends the request (nothing when no service is set); false when nothing was sent.
  bool doGetOnlineConfig();
  bool experimental() const { return true; }
  // Stores the value and announces it when it differs from experimental().
  void setExperimental(bool value);
  // What an answer body sets: its "ExperimentalKey1", or true when it has none.
  static bool experimentalOf(const QByteArray &body);
  // Forgets the last start, so the next getOnlineConfig fetches (tests).
  void resetThrottle();

 private:
  QElapsedTimer lastFetch_;
  HttpRequestHandlePtr pending_;
};
