#pragma once

#include <QObject>
#include <QUrl>
#include <functional>

#include "online/VXMBModel.h"
#include "platform/HttpClient.h"
#include "platform/QMKError.h"

// The two MusicBrainz web-service requests the window sends, over HttpClient: a recording
// search and a release lookup. Every request carries the user agent and shares the
// MusicBrainz throttle (VXOnlineSettings::musicBrainzRequest). Answers are parsed and
// delivered on the main thread; a failure carries the HTTP status as its code when the
// server answered 400 to 599, else 0. A body that is no such XML document is a failure.
namespace VXMusicBrainzClient {
inline const QString kErrorDomain = QStringLiteral("VXMusicBrainz");

QUrl searchURL(const QString &query, int limit = 10, int offset = 0);
QUrl lookupURL(const QString &releaseId);

using SearchDone = std::function<void(const VXMBSearchAnswer *answer, const QMKError &error)>;
using LookupDone = std::function<void(const VXMBRelease *release, const QMKError &error)>;

// Exactly one of answer and error.code/message is meaningful: answer is null on failure.
HttpRequestHandlePtr search(const QString &query, QObject *context, SearchDone done);
HttpRequestHandlePtr lookupRelease(const QString &releaseId, QObject *context, LookupDone done);

// The error for a failed exchange (transport or HTTP status).
QMKError errorOf(const HttpResponse &response);
}  // namespace VXMusicBrainzClient
