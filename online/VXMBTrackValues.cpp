/*
 * Turns a loaded release into per-track field values and picks the tree row to select first. build
 * walks media and tracks in tree order and fills each track's values through valueOf. It then adds
 * composer, lyricist and arranger names from the recording's works and keys the result by
 * recording id. trackAtRow maps a row back to its track with the same numbering, where each medium
 * takes one row before its tracks.
 */
#include "online/VXMBTrackValues.h"

#include <QStringList>

#include "online/VXMBKeyTypes.h"

namespace {
QString twoDigits(qint64 n) {
  // Pads to at least two digits: 3 becomes 03, while 123 stays 123.
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString VXMBTrackValues::valueOf(const VXMBRelease &release, const VXMBMedium &medium,
                                 const VXMBTrack &track, int keyType) {
  namespace K = VXMBKeyTypes;
  const VXMBRecording &rec = track.recording;
  switch (keyType) {
    case K::Title:
      return rec.title;
    case K::Artist:
      return VXMBNames::creditNames(rec.artistCredit);
    case K::Album:
      return release.title;
    case K::Track:
      // Track 3 of a medium that counts 12 tracks gives 03/12. The count is the medium's own, not
      // the number of tracks listed.
      return twoDigits(track.position) + u'/' + twoDigits(medium.trackCount);
    case K::Date:
      return release.date;
    case K::AlbumArtist:
      return VXMBNames::creditNames(release.artistCredit);
    case K::SortAlbumArtist:
      return VXMBNames::creditNames(release.artistCredit, true);
    case K::SortArtist:
      return VXMBNames::creditNames(rec.artistCredit, true);
    case K::ASIN:
      return release.asin;
    case K::Barcode:
      return release.barcode;
    case K::Catalog:
      return release.labelInfos.isEmpty() ? QString() : release.labelInfos[0].catalogNumber;
    case K::PartOfCompilation:
      return VXMBNames::creditNames(release.artistCredit) == u"Various Artists"
                 ? QStringLiteral("1")
                 : QStringLiteral("0");
    case K::DiscNumber:
      // Disc 1 of a release with two media gives 01/02.
      return twoDigits(medium.position) + u'/' + twoDigits(release.media.size());
    case K::ISRC: {
      QStringList codes;
      for (const QString &c : rec.isrcs)
        if (!c.isEmpty()) codes << c;
      return codes.join(u';');
    }
    case K::MediaType:
      return medium.format;
    case K::Publisher:
      return release.labelInfos.isEmpty() ? QString() : release.labelInfos[0].labelName;
    case K::Script:
      return release.script;
    case K::ArtistId:
      return rec.artistCredit.isEmpty() ? QString() : rec.artistCredit[0].id;
    case K::AlbumId:
      return release.id;
    case K::ReleaseTrackId:
      return rec.id;
    case K::ReleaseGroupId:
      return release.releaseGroup.id;
    case K::AlbumArtistId:
      return release.artistCredit.isEmpty() ? QString() : release.artistCredit[0].id;
    case K::ReleaseCountry:
      return release.country;
    case K::AlbumStatus:
      return release.status;
    case K::AlbumType: {
      const VXMBReleaseGroup &g = release.releaseGroup;
      // "/" alone would be written into files as if it were a type.
      if (g.primaryType.isEmpty() && g.type.isEmpty()) return {};
      return g.primaryType + u'/' + g.type;
    }
    default:
      return {};
  }
}

VXMBTrackValues VXMBTrackValues::build(const VXMBRelease &release, const QString &fileTitle,
                                       const QString &fileArtist) {
  namespace K = VXMBKeyTypes;
  VXMBTrackValues out;
  int row = 0, titleRow = -1, artistRow = -1, chosen = -1;
  bool found = false;
  for (const VXMBMedium &medium : release.media) {
    ++row;  // the medium's own row
    for (const VXMBTrack &track : medium.tracks) {
      Values values;
      for (int type = 0; type < K::kCount; ++type) {
        // Composer through Arranger are left out here. They come from the works below and stay
        // absent when no work names anyone.
        if (type >= K::Composer && type <= K::Arranger) continue;
        const QString value = valueOf(release, medium, track, type);
        values.insert(type, value);
        // The test is whether the file's text holds the track's value, so the file title "Song
        // (Live)" matches the track "Song". An empty value matches any file text.
        if (type == K::Title && fileTitle.contains(value, Qt::CaseInsensitive)) titleRow = row;
        if (type == K::Artist && fileArtist.contains(value, Qt::CaseInsensitive)) artistRow = row;
        // Title and Artist are types 0 and 1, so the check settles within each track. The first
        // track whose own title and artist both matched is chosen.
        if (!found && titleRow == artistRow && artistRow >= 0) {
          found = true;
          chosen = row;
        }
      }
      for (const VXMBWork &work : track.recording.works) {
        QStringList composers, sortComposers, lyricists, arrangers;
        for (const VXMBWorkRelation &rel : work.relations) {
          // The composer test is case-sensitive, unlike the lyricist and arranger tests.
          if (rel.type.contains(u"composer")) {
            composers << rel.artist.name;
            sortComposers << rel.artist.sortName;
          } else if (rel.type.contains(u"lyricist", Qt::CaseInsensitive)) {
            lyricists << rel.artist.name;
          } else if (rel.type.contains(u"arranger", Qt::CaseInsensitive)) {
            arrangers << rel.artist.name;
          }
        }
        const auto store = [&](int type, const QStringList &list) {
          const QString joined = list.join(u',');
          // When a recording has several works, each later work that names someone replaces the
          // earlier work's list instead of adding to it.
          if (!joined.isEmpty()) values.insert(type, joined);
        };
        store(K::Composer, composers);
        store(K::SortComposer, sortComposers);
        store(K::Lyricist, lyricists);
        store(K::Arranger, arrangers);
      }
      // A recording id that appears twice keeps only the later track's values.
      out.byRecordingId.insert(track.recording.id, values);
      ++row;
    }
  }
  if (release.media.isEmpty())
    out.defaultRow = 1;
  else if (chosen >= 0)
    out.defaultRow = chosen;
  else
    out.defaultRow = titleRow >= 0 ? titleRow : artistRow >= 0 ? artistRow : 1;
  return out;
}

const VXMBTrack *VXMBTrackValues::trackAtRow(const VXMBRelease &release, int row,
                                             const VXMBMedium **medium) {
  if (row < 0) return nullptr;
  int at = 0;
  for (const VXMBMedium &m : release.media) {
    // A row equal to at is a medium's own row and has no track. With two media of 3 tracks each,
    // rows 0 and 4 are the media and row 5 is the second medium's first track.
    if (row == at) return nullptr;
    const int first = at + 1;
    if (row < first + m.tracks.size()) {
      if (medium) *medium = &m;
      return &m.tracks[row - first];
    }
    at = first + int(m.tracks.size());
  }
  return nullptr;
}
