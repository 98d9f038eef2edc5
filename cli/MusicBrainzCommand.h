#pragma once

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace MusicBrainzCommand {
// `musicbrainz [options] FILE`: looks the file up as the MusicBrainz window does and
// prints one JSON object; with --apply, writes the default row's values into the file.
int run(const QStringList &args, QIODevice &out, QTextStream &err);
}  // namespace MusicBrainzCommand
