/*
 * Helpers shared by the online tests: reading recorded answers from the fixture directory,
 * wrapping a body as an XML HTTP response, and pointing both service base URLs at a loopback
 * server.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/UserDefaults.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

namespace onlinetest {

inline QByteArray answer(const QString &name) {
  QFile f(qmktest::fixture("online/" + name));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Sends the body as UTF-8 XML with status 200 unless another status is given.
inline qmktest::LoopbackHttpServer::Response xml(const QByteArray &body, int status = 200) {
  return qmktest::LoopbackHttpServer::text(body, "application/xml; charset=UTF-8", status);
}

// Points both services at server for the running test.
inline void useServer(const qmktest::LoopbackHttpServer &server) {
  UserDefaults::standard().setString(server.baseUrl(), "MusicBrainzBaseURL");
  UserDefaults::standard().setString(server.baseUrl(), "CoverArtBaseURL");
}

}  // namespace onlinetest
