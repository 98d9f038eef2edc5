#pragma once

#include <QString>

#include "platform/QMKError.h"

// The status and alert texts of the MusicBrainz lookup, shared by the window and the
// command line (localisation keys; the key is the English wording).
namespace VXMBTexts {
inline const QString kFieldsRequired =
    QStringLiteral("\"Track title\" or \"Artist\" or \"Album\" is required for searching!");
inline const QString kNoResult = QStringLiteral("Did not find any similar tracks.");
inline const QString kDownloadingAlbum = QStringLiteral("Downloading album information ...");
inline const QString kAlbumLoaded =
    QStringLiteral("Album loaded, choose the right track to \"Save to Local\"");
inline const QString kLoadingCover = QStringLiteral("Loading Album Cover Art ...");
inline const QString kCoverFailed = QStringLiteral("Album Cover load failed.");
inline const QString kNoTrackSelected = QStringLiteral("No Track is selected!");

// "Searching %@..." with the query.
QString searching(const QString &query);
// "Did find %ld result."
QString found(qsizetype count);
// The failed search: the error's description, and the busy-service sentence for a 503.
QString searchFailed(const QMKError &error);
// The failed release lookup, for the main status line.
QString albumFailed(const QMKError &error);
}  // namespace VXMBTexts
