/*
 * Builds the MusicBrainz web-service addresses and sends the two requests through the shared
 * HttpClient. Each answer goes through errorOf when the exchange failed, else through
 * VXMBXmlParser, and ends in exactly one call of done. An address is the settings' base address
 * plus a path and a query of percent-encoded parameters. The answer handed to done lives on the
 * callback's stack, so it is valid only during that call.
 */
#include "online/VXMusicBrainzClient.h"

#include <QStringList>

#include "online/VXMBXmlParser.h"
#include "online/VXOnlineLog.h"
#include "online/VXOnlineSettings.h"

namespace VXMusicBrainzClient {

namespace {

const char kClient[] = "Quillmark";

QByteArray escaped(const QString &text) {
  // Every byte but letters, digits and -._~ is escaped, which covers all the characters
  // the service's address syntax treats specially.
  return QUrl::toPercentEncoding(text);
}

// Writes "name=value" pairs joined by '&', both sides escaped; an empty list gives an empty query.
QByteArray parameters(const QList<QPair<QString, QString>> &params) {
  QByteArray out;
  for (const auto &p : params) {
    if (!out.isEmpty()) out += '&';
    out += escaped(p.first) + '=' + escaped(p.second);
  }
  return out;
}

// The base has its trailing slashes stripped by the settings, so the path's leading slash is the
// only one. StrictMode makes a malformed result an invalid QUrl instead of one corrected silently.
QUrl urlOf(const QByteArray &pathAndQuery) {
  return QUrl::fromEncoded(VXOnlineSettings::musicBrainzBase().toUtf8() + pathAndQuery,
                           QUrl::StrictMode);
}

}  // namespace

QUrl searchURL(const QString &query, int limit, int offset) {
  // For example, query "a b" with the defaults gives
  // "/ws/2/recording/?query=a%20b&limit=10&offset=0&client=Quillmark".
  return urlOf("/ws/2/recording/?" + parameters({{"query", query},
                                                 {"limit", QString::number(limit)},
                                                 {"offset", QString::number(offset)},
                                                 {"client", kClient}}));
}

QUrl lookupURL(const QString &releaseId) {
  static const QStringList includes = {"aliases",    "artist-credits", "artist-rels",
                                       "artists",    "isrcs",          "labels",
                                       "media",      "ratings",        "recording-level-rels",
                                       "recordings", "release-groups", "work-level-rels",
                                       "work-rels"};
  // The include list is joined with '+' and then escaped like any value, so each '+' goes out as
  // %2B. The id is escaped too, so it cannot add path segments.
  return urlOf(
      "/ws/2/release/" + escaped(releaseId) + "/?" +
      parameters(
          {{"inc", includes.join(u'+')}, {"limit", "25"}, {"offset", "0"}, {"client", kClient}}));
}

// A status becomes the code only when no transport error occurred and it lies in 400..599;
// otherwise code keeps QMKError's default. For example, a 503 whose describe() is empty gives code
// 503 and message "HTTP 503".
QMKError errorOf(const HttpResponse &response) {
  QMKError e;
  e.domain = kErrorDomain;
  if (response.error == HttpResponse::Error::None && response.status >= 400 &&
      response.status < 600)
    e.code = response.status;
  e.message = response.describe();
  if (e.message.isEmpty()) e.message = QStringLiteral("HTTP %1").arg(response.status);
  return e;
}

HttpRequestHandlePtr search(const QString &query, QObject *context, SearchDone done) {
  const QUrl url = searchURL(query);
  qCDebug(lcOnline) << "search" << url.toString();
  return HttpClient::shared().get(VXOnlineSettings::musicBrainzRequest(url), context,
                                  [done = std::move(done)](const HttpResponse &r) {
                                    // Transport and HTTP failures go through errorOf; a body that
                                    // parses badly below fails with code 0 and the parser's
                                    // reason.
                                    if (!r.ok()) return done(nullptr, errorOf(r));
                                    VXMBSearchAnswer answer;
                                    QString why;
                                    if (!VXMBXmlParser::parseSearch(r.body, &answer, &why))
                                      return done(nullptr, QMKError{kErrorDomain, 0, why});
                                    done(&answer, {});
                                  });
}

HttpRequestHandlePtr lookupRelease(const QString &releaseId, QObject *context, LookupDone done) {
  const QUrl url = lookupURL(releaseId);
  qCDebug(lcOnline) << "lookup" << url.toString();
  return HttpClient::shared().get(VXOnlineSettings::musicBrainzRequest(url), context,
                                  [done = std::move(done)](const HttpResponse &r) {
                                    if (!r.ok()) return done(nullptr, errorOf(r));
                                    VXMBRelease release;
                                    QString why;
                                    if (!VXMBXmlParser::parseRelease(r.body, &release, &why))
                                      return done(nullptr, QMKError{kErrorDomain, 0, why});
                                    done(&release, {});
                                  });
}

}  // namespace VXMusicBrainzClient
