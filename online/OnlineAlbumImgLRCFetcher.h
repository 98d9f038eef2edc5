#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "platform/HttpClient.h"

// One lyric candidate as the chooser shows it.
struct LRCSelectItem {
  QString title;
  QString artist;
};

// Finds, for one audio file, the address of its album's picture (last.fm album.getinfo) and
// the song's lyrics (LRCLIB by default, or the QianQian lyric server). The lookups wait for
// their answers, so they run on the batch download's worker thread, never on the main thread;
// each request goes through HttpClient with its time-outs and caps, and a cancelled handle
// ends the lookup.
namespace OnlineAlbumImgLRCFetcher {

inline const QString kLastFmBaseURL = QStringLiteral("LastFmBaseURL");
inline const QString kLastFmAPIKey = QStringLiteral("LastFmAPIKey");
inline const QString kLrclibBaseURL = QStringLiteral("LrclibBaseURL");
inline const QString kQianQianBaseURL = QStringLiteral("QianQianBaseURL");
inline const QString kLyricsSource = QStringLiteral("LyricsSource");  // "lrclib" or "qianqian"

// What a lookup came to. NotFound is an answer (the service has nothing); Failed is a
// failure to get one (network, server error, garbage), with the reason.
struct Result {
  enum Status { Found, NotFound, Failed, Cancelled };
  Status status = NotFound;
  QString value;  // the picture's address, or the lyrics
  QString error;
};

// Asks the user to pick one of several lyric candidates (on the main thread); the chosen
// row, or -1 for none. Without a chooser the best candidate is taken (see pickBest).
using Chooser = std::function<int(const QList<LRCSelectItem> &items, const QString &title,
                                  const QString &artist)>;

// Sets up the XML parser. Called on the main thread before the first lookup on a worker:
// the parser takes the thread that sets it up for the main one and keeps state for every
// other thread, which the real main thread would never free.
void prepareOnMainThread();

// last.fm: the address of the album's extra-large picture.
Result fetchAlbumImgWithArtist(const QString &artist, const QString &album,
                               const HttpRequestHandlePtr &handle = {});
// The lyrics from the source the "LyricsSource" setting names. album and durationSeconds
// narrow the LRCLIB match (either may be empty or 0).
Result fetchLRCWithTitle(const QString &title, const QString &artist, const QString &album,
                         int durationSeconds, const Chooser &chooser = {},
                         const HttpRequestHandlePtr &handle = {});

// --- The pieces, for the tests and the command line ---

// The hexadecimal form of text's UTF-16 little-endian code units, two lowercase digits a
// byte, no byte-order mark.
QString utf16string(const QString &text);
// The QianQian download's verification code, in decimal (may be negative). The first
// argument is the artist.
QString CreateQianQianCode(const QString &artist, const QString &title, quint32 lrcID);

QUrl albumImgURL(const QString &artist, const QString &album);
// The last "extralarge" picture of the album.getinfo answer; empty when there is none.
// unknownAlbum is set for the service's "album not found" error document. False when the
// body is not such an XML document (an error page, garbage) or another error.
bool parseAlbumImg(const QByteArray &body, QString *address, bool *unknownAlbum = nullptr);

struct QianQianCandidate {
  QString id, title, artist;
};
QUrl qianQianSearchURL(const QString &title, const QString &artist);
QUrl qianQianDownloadURL(const QString &id, const QString &code);
bool parseQianQianSearch(const QByteArray &body, QList<QianQianCandidate> *candidates);
// The first candidate whose title and artist each contain, or are contained in, the file's;
// -1 when none does. Case-sensitive, on the values as given.
int matchingCandidate(const QList<LRCSelectItem> &items, const QString &title,
                      const QString &artist);
// The candidate to take when no one is asked: the matching one, else the first.
int pickBest(const QList<LRCSelectItem> &items, const QString &title, const QString &artist);

struct LrclibRecord {
  QString trackName, artistName, albumName;
  double duration = 0;
  bool instrumental = false;
  QString plainLyrics, syncedLyrics;
};
QUrl lrclibGetURL(const QString &title, const QString &artist, const QString &album,
                  int durationSeconds);
QUrl lrclibSearchURL(const QString &title, const QString &artist);
// One record (the get answer) or several (the search answer); false on anything else.
bool parseLrclibRecord(const QByteArray &body, LrclibRecord *record);
bool parseLrclibSearch(const QByteArray &body, QList<LrclibRecord> *records);
// The text that goes into the lyrics field: the plain lyrics, or the synced ones (as LRC
// text, trimmed as the "TrimLRCTime" setting says) when only those exist.
QString lyricsOf(const LrclibRecord &record);

}  // namespace OnlineAlbumImgLRCFetcher
