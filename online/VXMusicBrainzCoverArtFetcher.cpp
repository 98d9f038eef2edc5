/*
 * Fetches the cover-art archive's JSON for a release and reduces it to the addresses of the first
 * picture. fetchImageWithReleaseID cancels any earlier request, stores the completion and starts
 * one GET. When the GET answers, the completion is called with the release id and either the
 * parsed item or an error. Every address taken from the answer is passed through secured before it
 * reaches the item.
 */
#include "online/VXMusicBrainzCoverArtFetcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "online/VXOnlineLog.h"
#include "online/VXOnlineSettings.h"

namespace {
// An empty address stays empty instead of going through QUrl, so a missing thumbnail stays
// recognisable as "".
QString secured(const QString &address) {
  if (address.isEmpty()) return address;
  return HttpClient::upgradedToHttps(QUrl(address), VXOnlineSettings::secureHosts()).toString();
}
}  // namespace

// Cancels the pending request, whose callback captures this, before the object goes.
VXMusicBrainzCoverArtFetcher::~VXMusicBrainzCoverArtFetcher() {
  cancel();
}

void VXMusicBrainzCoverArtFetcher::cancel() {
  if (pending_) pending_->cancel();
  pending_.reset();
}

// The id is percent-encoded, so it stays one path segment after the base's "/release/".
QUrl VXMusicBrainzCoverArtFetcher::releaseURL(const QString &releaseId) {
  return QUrl::fromEncoded(
      VXOnlineSettings::coverArtBase().toUtf8() + "/release/" + QUrl::toPercentEncoding(releaseId),
      QUrl::StrictMode);
}

VXMBCoverArtItem VXMusicBrainzCoverArtFetcher::parse(const QByteArray &body) {
  static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
  QString text = QString::fromUtf8(body);
  // Anything between angle brackets is removed from the text before it is read as JSON.
  text.remove(markup);
  VXMBCoverArtItem item;
  const QJsonArray images =
      QJsonDocument::fromJson(text.toUtf8()).object().value("images").toArray();
  if (images.isEmpty()) return item;
  const QJsonObject first = images.at(0).toObject();
  item.largeImageUrl = secured(first.value("image").toString());
  const QJsonValue thumbs = first.value("thumbnails");
  // Thumbnails are read only when "thumbnails" is an object; otherwise both stay empty while the
  // large image may still be set.
  if (thumbs.isObject()) {
    item.largeThumbnail = secured(thumbs.toObject().value("large").toString());
    item.smallThumbnail = secured(thumbs.toObject().value("small").toString());
  }
  return item;
}

void VXMusicBrainzCoverArtFetcher::fetchImageWithReleaseID(const QString &releaseId,
                                                           Completion completion) {
  // The previous request is cancelled before completion_ is replaced, so only the new completion
  // is ever called.
  cancel();
  completion_ = std::move(completion);
  HttpRequest r;
  r.url = releaseURL(releaseId);
  r.headers.append(qMakePair(QByteArray("User-Agent"), VXOnlineSettings::userAgent()));
  r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));
  r.maxBytes = HttpRequest::kTextCap;
  qCDebug(lcOnline) << "cover art" << r.url.toString();
  pending_ = HttpClient::shared().get(r, context_, [this, releaseId](const HttpResponse &answer) {
    // The handle is cleared first, so a completion that starts another fetch meets no stale
    // handle.
    pending_.reset();
    // A copy is called, so a completion that starts a new fetch, and so replaces completion_, does
    // not destroy the function it is running in.
    const Completion done = completion_;
    if (!done) return;
    if (!answer.ok()) {
      // An error status (for example 404) becomes the code; a transport failure gives code 0.
      QMKError e{QStringLiteral("VXCoverArt"),
                 answer.error == HttpResponse::Error::None ? answer.status : 0, answer.describe()};
      return done(releaseId, std::nullopt, e);
    }
    done(releaseId, parse(answer.body), {});
  });
}
