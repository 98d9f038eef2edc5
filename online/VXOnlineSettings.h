#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include "platform/HttpClient.h"

// Where the online services are and how to reach them: settings, so tests and the command
// line can point them at another server (their defaults are registered with the others).
namespace VXOnlineSettings {
inline const QString kMusicBrainzBaseURL = QStringLiteral("MusicBrainzBaseURL");
inline const QString kCoverArtBaseURL = QStringLiteral("CoverArtBaseURL");
inline const QString kMusicBrainzContact = QStringLiteral("MusicBrainzContact");
inline const QString kOnlineConfigURL = QStringLiteral("OnlineConfigURL");

// Values that win over the store for this process (the command line's --setting).
void setOverrides(const QVariantMap &values);
// A setting: the override, else the store's value or registered default.
QString stringForKey(const QString &key);
// A base address setting without its trailing slashes; the default when unset or empty.
QString baseURL(const QString &key, const QString &fallback);
QString musicBrainzBase();
QString coverArtBase();
// "Quill Mark/VERSION ( contact )", as the MusicBrainz service asks clients to name
// themselves.
QByteArray userAgent();
// A request with the user agent, the text cap and the MusicBrainz throttle (one start a
// second, shared by every MusicBrainz request of the process, a 503 tried once more).
HttpRequest musicBrainzRequest(const QUrl &url);
// Hosts whose plain http addresses in answers are taken over https.
QStringList secureHosts();
}  // namespace VXOnlineSettings
