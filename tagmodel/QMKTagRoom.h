#pragma once

class QMKEditStream;

// TagLib gives a rewritten ID3v2 tag at the start of a file only a little padding when it
// shrinks, which moves the audio, so the whole file has to be written again. Where the tag
// shrank by a reasonable amount, the edits are given the old tag's room back as padding:
// the audio then stays where it was and the save writes the tag alone.
namespace QMKTagRoom {

// Returns true when it restored the room.
bool keepLeadingID3v2Room(QMKEditStream *edits);

}  // namespace QMKTagRoom
