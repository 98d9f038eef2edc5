/*
 * Builds service addresses, sends synchronous requests through HttpClient::shared() and reads the
 * answers for two lookups: an album picture address from last.fm, and song lyrics from LRCLIB or
 * the QianQian server. Each public fetch turns the exchange into a Result whose status keeps
 * "nothing found" apart from failure and cancellation. Every request shares one User-Agent and
 * text cap, and the handle is checked after each request, so a cancel ends the lookup there. Lyric
 * candidates go through matchingCandidate first, then the optional chooser, then pickBest.
 */
#include "online/OnlineAlbumImgLRCFetcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "compnents/Shared/GlobalFun.h"
#include "online/VXOnlineLog.h"
#include "online/VXOnlineSettings.h"
#include "online/VXXmlTree.h"
#include "platform/UserDefaults.h"

namespace OnlineAlbumImgLRCFetcher {

namespace {

using namespace VXXmlTree;

// Percent-encodes everything outside the unreserved characters, so "&", "=", spaces and non-ASCII
// text cannot break the query: "R&B" becomes "R%26B".
QByteArray escaped(const QString &value) {
  return QUrl::toPercentEncoding(value);
}

// Settings are trimmed, so a key pasted with a trailing newline still works, and a whitespace-only
// one counts as empty.
QString setting(const QString &key) {
  return UserDefaults::standard().stringForKey(key).trimmed();
}

// Every text request carries the configured User-Agent and the text size cap; callers add
// throttling where a service needs it.
HttpRequest textRequest(const QUrl &url) {
  HttpRequest r;
  r.url = url;
  r.headers.append(qMakePair(QByteArray("User-Agent"), VXOnlineSettings::userAgent()));
  r.maxBytes = HttpRequest::kTextCap;
  return r;
}

Result cancelled() {
  return {Result::Cancelled, {}, QStringLiteral("cancelled")};
}

Result failed(const QString &why) {
  return {Result::Failed, {}, why};
}

// Checks the handle as well as the response error, so a cancel seen by either one ends the lookup.
bool isCancelled(const HttpRequestHandlePtr &handle, const HttpResponse &answer) {
  return (handle && handle->isCancelled()) || answer.error == HttpResponse::Error::Cancelled;
}

// An answer that is markup: an error page or the lyric server's error reply, never lyrics.
bool looksLikeMarkup(const QByteArray &body) {
  // Only the first 256 bytes, trimmed and lowercased, are sniffed. A body that does not start with
  // '<', such as LRC starting with '[', is never markup. Anything else starting with '<' counts
  // only if the XML reader accepts the whole body.
  const QByteArray head = body.trimmed().left(256).toLower();
  if (!head.startsWith('<')) return false;
  if (head.startsWith("<!doctype html") || head.startsWith("<html") || head.startsWith("<?xml"))
    return true;
  return read(body, false) != nullptr;
}

// The name last.fm gives its grey star when an album has no picture.
bool isPlaceholderPicture(const QString &address) {
  // Uses a substring test, so the placeholder is caught whatever host or size path surrounds it.
  return address.contains(QLatin1String("2a96cbd8b46e442fc41c2b86b821562f"));
}

// Makes two requests: a search for candidates, then a download of the chosen one. The download
// needs the candidate's numeric id and a code derived from it and from the artist and title the
// server returned.
Result fetchFromQianQian(const QString &title, const QString &artist, const Chooser &chooser,
                         const HttpRequestHandlePtr &handle) {
  HttpClient &http = HttpClient::shared();
  const HttpResponse search = http.getSync(textRequest(qianQianSearchURL(title, artist)), handle);
  if (isCancelled(handle, search)) return cancelled();
  if (!search.ok()) return failed(search.describe());
  QList<QianQianCandidate> candidates;
  if (!parseQianQianSearch(search.body, &candidates))
    return failed(QStringLiteral("the lyric server's answer could not be read"));
  // No candidates is an answer, not a failure; the default Result is NotFound.
  if (candidates.isEmpty()) return {};
  QList<LRCSelectItem> items;
  for (const QianQianCandidate &c : candidates) items.append({c.title, c.artist});
  int row = matchingCandidate(items, title, artist);
  // matchingCandidate has already failed at this point, so without a chooser pickBest takes row 0.
  // A chooser's -1, or a row out of range, ends as NotFound.
  if (row < 0) row = chooser ? chooser(items, title, artist) : pickBest(items, title, artist);
  if (row < 0 || row >= candidates.size()) return {};
  const QianQianCandidate &pick = candidates[row];
  bool numeric = false;
  // Surrounding spaces are tolerated, but an id such as "12a", or one above the quint32 range,
  // fails because the code cannot be computed from it.
  const quint32 id = pick.id.trimmed().toUInt(&numeric);
  if (!numeric) return failed(QStringLiteral("the lyric server sent a candidate without an id"));
  const QString code = CreateQianQianCode(pick.artist, pick.title, id);
  const HttpResponse lyrics = http.getSync(textRequest(qianQianDownloadURL(pick.id, code)), handle);
  if (isCancelled(handle, lyrics)) return cancelled();
  if (lyrics.status == 404) return {};
  if (!lyrics.ok()) return failed(lyrics.describe());
  // An empty answer or the server's error reply (XML) is nothing found, never lyrics.
  if (lyrics.body.trimmed().isEmpty() || looksLikeMarkup(lyrics.body)) return {};
  const QString text = GlobalFun::trimUselessInfoInLRC(QString::fromUtf8(lyrics.body));
  // If trimming leaves only whitespace, the result is NotFound rather than empty lyrics.
  if (text.trimmed().isEmpty()) return {};
  return {Result::Found, text, {}};
}

Result fetchFromLrclib(const QString &title, const QString &artist, const QString &album,
                       int durationSeconds, const Chooser &chooser,
                       const HttpRequestHandlePtr &handle) {
  HttpClient &http = HttpClient::shared();
  // The exact lookup needs every value it matches on; without them only the search can tell.
  if (!album.trimmed().isEmpty() && durationSeconds > 0) {
    const HttpResponse exact =
        http.getSync(textRequest(lrclibGetURL(title, artist, album, durationSeconds)), handle);
    if (isCancelled(handle, exact)) return cancelled();
    // A 200 with words returns them at once, and an instrumental record ends as NotFound. A
    // wordless record that is not instrumental falls through to the search, as does a 404.
    if (exact.ok()) {
      LrclibRecord record;
      if (!parseLrclibRecord(exact.body, &record))
        return failed(QStringLiteral("the lyric service's answer could not be read"));
      const QString text = lyricsOf(record);
      if (!text.trimmed().isEmpty()) return {Result::Found, text, {}};
      if (record.instrumental) return {};
    } else if (exact.status != 404) {
      return failed(exact.describe());
    }
  }
  const HttpResponse search = http.getSync(textRequest(lrclibSearchURL(title, artist)), handle);
  if (isCancelled(handle, search)) return cancelled();
  // A 404 from the search means nothing found, the same as an empty array.
  if (search.status == 404) return {};
  if (!search.ok()) return failed(search.describe());
  QList<LrclibRecord> records;
  if (!parseLrclibSearch(search.body, &records))
    return failed(QStringLiteral("the lyric service's answer could not be read"));
  // Only records with words are worth offering.
  QList<LrclibRecord> withLyrics;
  for (const LrclibRecord &r : records)
    if (!lyricsOf(r).trimmed().isEmpty()) withLyrics.append(r);
  if (withLyrics.isEmpty()) return {};
  QList<LRCSelectItem> items;
  for (const LrclibRecord &r : withLyrics) items.append({r.trackName, r.artistName});
  int row = matchingCandidate(items, title, artist);
  // A lone record with words is taken without asking, even when its names do not match.
  if (row < 0 && withLyrics.size() == 1) row = 0;
  if (row < 0) row = chooser ? chooser(items, title, artist) : pickBest(items, title, artist);
  if (row < 0 || row >= withLyrics.size()) return {};
  return {Result::Found, lyricsOf(withLyrics[row]), {}};
}

}  // namespace

void prepareOnMainThread() {
  VXXmlTree::prepareOnMainThread();
}

// Each UTF-16 unit becomes four hex digits, low byte first: "A" (0x0041) gives "4100" and "é"
// (0x00E9) gives "e900". A surrogate pair yields two such groups.
QString utf16string(const QString &text) {
  QString out;
  out.reserve(text.size() * 4);
  for (const QChar unit : text) {
    const ushort u = unit.unicode();
    out += QStringLiteral("%1%2")
               .arg(u & 0xFF, 2, 16, QLatin1Char('0'))
               .arg(u >> 8, 2, 16, QLatin1Char('0'));
  }
  return out;
}

// Packs lrcID's bytes into a key, replacing a zero third or fourth byte with the inverted second
// or first byte. It then hashes the UTF-8 of artist followed by title twice: backwards with shifts
// of 4 and 5, forwards with 3 and 4, each byte sign-extended. Both hashes are mixed with key and
// id in wrapping 32-bit arithmetic. For id 258 (0x00000102): b0 = 0x02, b1 = 0x01, b2 = b3 = 0, so
// x = 0xFE, y = 0xFD and key = 0x02FE01FD.
QString CreateQianQianCode(const QString &artist, const QString &title, quint32 lrcID) {
  // Unsigned arithmetic wraps as the code expects; only the final value is read as signed.
  const quint32 id = lrcID;
  const quint32 b0 = id & 0xFF, b1 = (id >> 8) & 0xFF, b2 = (id >> 16) & 0xFF, b3 = id >> 24;
  const quint32 x = b2 != 0 ? b2 : (b1 ^ 0xFF);
  const quint32 y = b3 != 0 ? b3 : (b0 ^ 0xFF);
  const quint32 key = (b0 << 24) | (x << 16) | (b1 << 8) | y;
  const QByteArray s = (artist + title).toUtf8();
  const int n = int(s.size());
  auto byte = [&](int i) { return quint32(qint32(static_cast<signed char>(s[i]))); };
  quint32 e = 0;
  for (int i = n - 1; i >= 0; --i) e = e + (e << ((i % 2) + 4)) + byte(i);
  quint32 d = 0;
  for (int i = 0; i < n; ++i) d = d + (d << ((i % 2) + 3)) + byte(i);
  quint32 r = e ^ key;
  r = r + (d | id);
  r = r * (d | key);
  r = r * (e ^ id);
  return QString::number(qint32(r));
}

QUrl albumImgURL(const QString &artist, const QString &album) {
  const QString base =
      VXOnlineSettings::baseURL(kLastFmBaseURL, QStringLiteral("https://ws.audioscrobbler.com"));
  // Each value is escaped on its own, so an "&" or "=" in a name stays part of it.
  const QByteArray query = "method=album.getinfo&api_key=" + escaped(setting(kLastFmAPIKey)) +
                           "&album=" + escaped(album) + "&artist=" + escaped(artist);
  // fromEncoded takes the query as already escaped, so no character is encoded twice.
  return QUrl::fromEncoded(base.toUtf8() + "/2.0/?" + query);
}

// Both outputs are reset first, so a false return never leaves an address from an earlier call.
// The root must be <lfm>. With status="failed", true comes back only for error code 6, reported
// through unknownAlbum. Every extralarge <image> under <album> overwrites the address, so the last
// one wins, and an album without one gives true with an empty address.
bool parseAlbumImg(const QByteArray &body, QString *address, bool *unknownAlbum) {
  address->clear();
  if (unknownAlbum) *unknownAlbum = false;
  const Doc doc = read(body, false);
  const xmlNode *lfm = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!named(lfm, "lfm")) return false;
  if (unknownAlbum && attr(lfm, "status") == QLatin1String("failed")) {
    const xmlNode *error = child(lfm, "error");
    *unknownAlbum = error && attr(error, "code") == QLatin1String("6");
    if (!*unknownAlbum) return false;
  }
  for (const xmlNode *c = child(lfm, "album") ? child(lfm, "album")->children : nullptr; c;
       c = c->next)
    if (named(c, "image") && attr(c, "size") == QLatin1String("extralarge")) *address = text(c);
  return true;
}

QUrl qianQianSearchURL(const QString &title, const QString &artist) {
  // Spaces and apostrophes are dropped and letters lowercased before the hex encoding, so "Don't
  // Stop" is sent as the hex of "dontstop". Hex digits need no further escaping.
  auto normalised = [](QString s) { return s.remove(u' ').remove(u'\'').toLower(); };
  const QString base =
      VXOnlineSettings::baseURL(kQianQianBaseURL, QStringLiteral("https://ttlrccnc.qianqian.com"));
  return QUrl::fromEncoded(
      base.toUtf8() + "/dll/lyricsvr.dll?sh?Artist=" + utf16string(normalised(artist)).toLatin1() +
      "&Title=" + utf16string(normalised(title)).toLatin1() + "&Flags=0");
}

QUrl qianQianDownloadURL(const QString &id, const QString &code) {
  const QString base =
      VXOnlineSettings::baseURL(kQianQianBaseURL, QStringLiteral("https://ttlrccnc.qianqian.com"));
  return QUrl::fromEncoded(base.toUtf8() + "/dll/lyricsvr.dll?dl?Id=" + escaped(id) +
                           "&Code=" + escaped(code));
}

// Reads in recovering mode and returns false only when no <result> root survives. Children other
// than <lrc> are skipped, and a root without any <lrc> gives true with an empty list.
bool parseQianQianSearch(const QByteArray &body, QList<QianQianCandidate> *candidates) {
  candidates->clear();
  // The server's markup is not always well formed: read what can be read.
  const Doc doc = read(body, true);
  const xmlNode *result = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!named(result, "result")) return false;
  for (const xmlNode *c = result->children; c; c = c->next)
    if (named(c, "lrc")) candidates->append({attr(c, "id"), attr(c, "title"), attr(c, "artist")});
  return true;
}

// Matching works as a substring in either direction, on both fields. Title "Hello" matches "Hello
// (Live)" and artist "Band" matches "Band & Guests", but "hello" does not match "Hello", because
// case counts.
int matchingCandidate(const QList<LRCSelectItem> &items, const QString &title,
                      const QString &artist) {
  // An empty string contains nothing and is contained in nothing.
  auto either = [](const QString &a, const QString &b) {
    return !a.isEmpty() && !b.isEmpty() && (a.contains(b) || b.contains(a));
  };
  for (qsizetype i = 0; i < items.size(); ++i)
    if (either(items[i].title, title) && either(items[i].artist, artist)) return int(i);
  return -1;
}

int pickBest(const QList<LRCSelectItem> &items, const QString &title, const QString &artist) {
  if (items.isEmpty()) return -1;
  const int match = matchingCandidate(items, title, artist);
  return match >= 0 ? match : 0;
}

QUrl lrclibGetURL(const QString &title, const QString &artist, const QString &album,
                  int durationSeconds) {
  const QString base =
      VXOnlineSettings::baseURL(kLrclibBaseURL, QStringLiteral("https://lrclib.net"));
  return QUrl::fromEncoded(base.toUtf8() + "/api/get?track_name=" + escaped(title) +
                           "&artist_name=" + escaped(artist) + "&album_name=" + escaped(album) +
                           "&duration=" + QByteArray::number(durationSeconds));
}

QUrl lrclibSearchURL(const QString &title, const QString &artist) {
  const QString base =
      VXOnlineSettings::baseURL(kLrclibBaseURL, QStringLiteral("https://lrclib.net"));
  return QUrl::fromEncoded(base.toUtf8() + "/api/search?track_name=" + escaped(title) +
                           "&artist_name=" + escaped(artist));
}

namespace {
// Absent or mistyped fields come out as an empty string, 0 or false, so a sparse record still
// parses; only a non-object is refused.
bool recordFrom(const QJsonValue &value, LrclibRecord *record) {
  if (!value.isObject()) return false;
  const QJsonObject o = value.toObject();
  record->trackName = o.value(QLatin1String("trackName")).toString();
  record->artistName = o.value(QLatin1String("artistName")).toString();
  record->albumName = o.value(QLatin1String("albumName")).toString();
  record->duration = o.value(QLatin1String("duration")).toDouble();
  record->instrumental = o.value(QLatin1String("instrumental")).toBool();
  record->plainLyrics = o.value(QLatin1String("plainLyrics")).toString();
  record->syncedLyrics = o.value(QLatin1String("syncedLyrics")).toString();
  return true;
}
}  // namespace

bool parseLrclibRecord(const QByteArray &body, LrclibRecord *record) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  return recordFrom(doc.object(), record);
}

// Array elements that are not objects are skipped, and an empty array is a successful parse with
// no records.
bool parseLrclibSearch(const QByteArray &body, QList<LrclibRecord> *records) {
  records->clear();
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return false;
  for (const QJsonValue &v : doc.array()) {
    LrclibRecord r;
    if (recordFrom(v, &r)) records->append(r);
  }
  return true;
}

// Instrumental wins over any text the record carries, and whitespace-only plain lyrics count as
// missing.
QString lyricsOf(const LrclibRecord &record) {
  if (record.instrumental) return {};
  if (!record.plainLyrics.trimmed().isEmpty()) return record.plainLyrics;
  return GlobalFun::trimUselessInfoInLRC(record.syncedLyrics);
}

Result fetchAlbumImgWithArtist(const QString &artist, const QString &album,
                               const HttpRequestHandlePtr &handle) {
  if (setting(kLastFmAPIKey).isEmpty())
    return failed(QStringLiteral("no last.fm API key is set (Preferences, Online)"));
  HttpRequest request = textRequest(albumImgURL(artist, album));
  // last.fm asks for no more than five requests a second.
  request.throttleKey = QStringLiteral("lastfm");
  request.minIntervalMs = 200;
  const HttpResponse answer = HttpClient::shared().getSync(request, handle);
  if (isCancelled(handle, answer)) return cancelled();
  QString address;
  bool unknownAlbum = false;
  const bool read = parseAlbumImg(answer.body, &address, &unknownAlbum);
  // An unknown album comes as an error document (<lfm status="failed">, error 6), with a
  // status of 200 or 400 alike: nothing found, not a failure.
  if (read && unknownAlbum) return {};
  // Past the unknown-album case, the status is checked before the parse result, so an error page
  // is reported with its HTTP description rather than as unreadable.
  if (!answer.ok()) return failed(answer.describe());
  if (!read) return failed(QStringLiteral("last.fm's answer could not be read"));
  if (address.isEmpty() || isPlaceholderPicture(address)) return {};
  // The address goes through HttpClient::upgradedToHttps with the last.fm picture hosts. Then
  // anything that is not a valid http or https URL is dropped as not found.
  const QUrl url = HttpClient::upgradedToHttps(
      QUrl(address), {QStringLiteral("last.fm"), QStringLiteral("lastfm.freetls.fastly.net"),
                      QStringLiteral("audioscrobbler.com")});
  if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http")) return {};
  return {Result::Found, url.toString(QUrl::FullyEncoded), {}};
}

Result fetchLRCWithTitle(const QString &title, const QString &artist, const QString &album,
                         int durationSeconds, const Chooser &chooser,
                         const HttpRequestHandlePtr &handle) {
  // Only "qianqian", in any case, selects QianQian; any other value, or an empty setting, uses
  // LRCLIB.
  if (setting(kLyricsSource).compare(QLatin1String("qianqian"), Qt::CaseInsensitive) == 0)
    return fetchFromQianQian(title, artist, chooser, handle);
  return fetchFromLrclib(title, artist, album, durationSeconds, chooser, handle);
}

}  // namespace OnlineAlbumImgLRCFetcher
