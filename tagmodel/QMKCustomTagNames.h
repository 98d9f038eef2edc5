#pragma once

#include <QString>
#include <QStringList>

#include "platform/QMKError.h"

class QMKAudioFile;

// Where custom tags go in each format, so other taggers and library managers find them.
// A custom key is named as the ID3v2 TXXX description ("MusicBrainz Album Id", "ASIN").
// The identifiers of the online lookup are stored under the names those tools read:
// Vorbis comments and APE items as MUSICBRAINZ_ALBUMID, RELEASECOUNTRY, BARCODE, ...;
// MP4 as freeform "----:com.apple.iTunes:" items named as the ID3v2 key. Reading takes
// both that name and the key itself (as older saves wrote it) into the same custom key;
// where both are present, the interchange name wins.
//
// A format's tag cannot hold every name (an MP4 item is four characters or a freeform
// "----:mean:name"; a Vorbis field name is printable ASCII without "="; an APE key is 2 to
// 255 printable ASCII characters and not a reserved word). A save with such a custom tag
// fails and says which, instead of dropping it and reporting success.
namespace QMKCustomTagNames {
enum class Kind { Xiph, APE, MP4 };

// The name key is written under in kind's tag.
QString nativeName(const QString &key, Kind kind);
// The name an older save wrote key under when it differs from nativeName (else empty).
QString formerName(const QString &key, Kind kind);
// The custom key a name read from kind's tag stands for, and whether that name is the
// interchange name (which wins over the former one).
QString keyOf(const QString &nativeName, Kind kind, bool *isInterchange = nullptr);
bool storable(const QString &nativeName, Kind kind);
// The custom keys with a value that kind's tag cannot hold.
QStringList unstorable(const QMKAudioFile &file, Kind kind);
// False, with the save-failed status and an error naming the tags, when any custom tag
// with a value cannot be stored.
bool checkStorable(QMKAudioFile &file, Kind kind, QMKError *error);
}  // namespace QMKCustomTagNames
