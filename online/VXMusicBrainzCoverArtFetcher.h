#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

#include "online/VXMBCoverArtItem.h"
#include "platform/HttpClient.h"
#include "platform/QMKError.h"

// Asks the cover-art archive for a release's pictures and answers the addresses of the
// first one listed. One request at a time: a new request cancels the one before, so an
// old answer never reaches the new callback. The callback gets the release id it was
// asked for, so a caller can tell whether the answer is still wanted.
class VXMusicBrainzCoverArtFetcher {
 public:
  // item is set on success; on failure (network, or an error status such as 404 for a
  // release without pictures) error holds the reason.
  using Completion =
      std::function<void(const QString &releaseId, const std::optional<VXMBCoverArtItem> &item,
                         const QMKError &error)>;

  explicit VXMusicBrainzCoverArtFetcher(QObject *context = nullptr) : context_(context) {}
  ~VXMusicBrainzCoverArtFetcher();

  void fetchImageWithReleaseID(const QString &releaseId, Completion completion);
  void cancel();

  // The item an answer body gives: element 0 of "images"; an item with no addresses when
  // the body is no JSON or lists no picture. Plain http addresses of the archive's hosts
  // are taken over https.
  static VXMBCoverArtItem parse(const QByteArray &body);
  static QUrl releaseURL(const QString &releaseId);

 private:
  QObject *context_;
  Completion completion_;
  HttpRequestHandlePtr pending_;
};
