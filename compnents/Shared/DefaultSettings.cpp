/*
 * Builds the table of factory values for user settings and passes it to the shared user-defaults
 * store, which returns these values for any key the user has never set. The table is rebuilt on
 * each call, so the music-folder path in it is read fresh from the platform each time.
 * registerUserDefaults has to run before any setting is read, or those reads will not see the
 * defaults.
 */
#include "compnents/Shared/DefaultSettings.h"

#include <QStandardPaths>
#include <QStringList>

#include "compnents/Shared/GlobalFun.h"
#include "platform/UserDefaults.h"

namespace DefaultSettings {

// Each key maps to the value returned until the user sets one. Flags are stored here sometimes as
// bool and sometimes as 0/1, and both forms appear in this table.
QVariantMap registrationTable() {
  // The rename output path is worked out while the table is built, so it follows the music
  // location at that moment.
  return {
      {"TrimLRCTime", true},
      {"ServerType1", 2},
      {"bStripAPEINMP3", 0},
      {"bStripID3V1INMP3", 1},
      {"SearchType", 1},
      {"DefaultRenamePathOptionKey", 1},
      // The user's music folder (XDG_MUSIC_DIR) with the product's own folder in it.
      {"DefaultRenameOutputPathKey",
       QStringLiteral("%1/%2").arg(QStandardPaths::writableLocation(QStandardPaths::MusicLocation),
                                   GlobalFun::getProductName())},
      {"ArtWorkDownloadOptionsKey", 0},
      {"RestoreLibraryAtStartKey", true},
      {"VX_LAST_RENAME_DATE_STYLE", QStringLiteral("yyyy-MM-dd")},
      {"CustomColumnsDefKey", QStringList{"Filename", "Artist", "Track", "Year"}},
      {"TrackDiscNumFormatTypeKey", QStringLiteral("0x")},
      {"ID3V2SaveTagMajorVersionKey", 4},
      {"bStripID3V1InFlacFileKey", true},
      {"PreferedTagFmtInFlacFileKey", 0},
      {"MusicBrainzBaseURL", QStringLiteral("https://musicbrainz.org")},
      {"CoverArtBaseURL", QStringLiteral("https://coverartarchive.org")},
      {"MusicBrainzContact", QStringLiteral("contact@quillmark.invalid")},
      {"OnlineConfigURL", QString()},
      {"LastFmBaseURL", QStringLiteral("https://ws.audioscrobbler.com")},
      {"LastFmAPIKey", QString()},  // the user's own: last.fm gives one to each application
      {"LrclibBaseURL", QStringLiteral("https://lrclib.net")},
      {"QianQianBaseURL", QStringLiteral("https://ttlrccnc.qianqian.com")},
      {"LyricsSource", QStringLiteral("lrclib")},
  };
}

void registerUserDefaults() {
  UserDefaults::standard().registerDefaults(registrationTable());
}

}  // namespace DefaultSettings
