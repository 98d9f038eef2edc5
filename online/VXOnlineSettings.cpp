/*
 * Reads the online services' settings, letting process-wide overrides win over UserDefaults. The
 * base addresses, the user agent and the MusicBrainz request template all read through
 * stringForKey. That means overrides set by setOverrides take effect on the next request built.
 */
#include "online/VXOnlineSettings.h"

#include "compnents/Shared/GlobalFun.h"
#include "platform/UserDefaults.h"

namespace VXOnlineSettings {

namespace {
// One map per process, created on first use; setOverrides replaces it whole instead of merging.
QVariantMap &overrides() {
  static QVariantMap values;
  return values;
}
}  // namespace

void setOverrides(const QVariantMap &values) {
  overrides() = values;
}

// An override wins even when its value is an empty string; for a base address, baseURL then falls
// back to the default.
QString stringForKey(const QString &key) {
  const auto found = overrides().constFind(key);
  if (found != overrides().constEnd()) return found->toString();
  return UserDefaults::standard().stringForKey(key);
}

QString baseURL(const QString &key, const QString &fallback) {
  QString base = stringForKey(key).trimmed();
  if (base.isEmpty()) base = fallback;
  while (base.endsWith(u'/')) base.chop(1);
  return base;
}

QString musicBrainzBase() {
  return baseURL(kMusicBrainzBaseURL, QStringLiteral("https://musicbrainz.org"));
}

QString coverArtBase() {
  return baseURL(kCoverArtBaseURL, QStringLiteral("https://coverartarchive.org"));
}

QByteArray userAgent() {
  // simplified() collapses inner whitespace runs and trims the ends, so a contact typed over
  // several lines fits in one header value; an empty one gets the placeholder contact.
  QString contact = stringForKey(kMusicBrainzContact).simplified();
  if (contact.isEmpty()) contact = QStringLiteral("contact@quillmark.invalid");
  return QStringLiteral("Quill Mark/%1 ( %2 )").arg(GlobalFun::getAppVersion(), contact).toUtf8();
}

HttpRequest musicBrainzRequest(const QUrl &url) {
  HttpRequest r;
  r.url = url;
  r.headers.append(qMakePair(QByteArray("User-Agent"), userAgent()));
  // XML is asked for because VXMBXmlParser is the only reader of these answers.
  r.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/xml")));
  r.maxBytes = HttpRequest::kTextCap;
  r.throttleKey = QStringLiteral("musicbrainz");
  r.minIntervalMs = 1000;
  r.retryAfter503 = true;
  return r;
}

QStringList secureHosts() {
  return {QStringLiteral("coverartarchive.org"), QStringLiteral("archive.org"),
          QStringLiteral("musicbrainz.org")};
}

}  // namespace VXOnlineSettings
