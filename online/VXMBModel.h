#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The parts of MusicBrainz web-service answers the MusicBrainz window and the command line
// read, as plain values. Absent elements are empty strings, absent numbers 0.

struct VXMBArtist {
  QString id;
  QString name;
  QString sortName;
};

struct VXMBReleaseGroup {
  QString id;
  QString type;         // the "type" attribute
  QString primaryType;  // the "primary-type" element
};

// A release as listed under a recording of a search answer.
struct VXMBReleaseRef {
  QString id;
  QString title;
  QString date;
  QString country;
  VXMBReleaseGroup releaseGroup;
};

// A relation of a work to an artist ("composer", "lyricist", ...).
struct VXMBWorkRelation {
  QString type;
  VXMBArtist artist;
};

struct VXMBWork {
  QString id;
  QString title;
  QList<VXMBWorkRelation> relations;
};

struct VXMBRecording {
  QString id;
  QString title;
  qint64 lengthMs = 0;
  QList<VXMBArtist> artistCredit;  // in credit order
  QStringList isrcs;
  QList<VXMBReleaseRef> releases;  // search answers only
  QList<VXMBWork> works;           // the works of the recording's relations, in order
};

struct VXMBTrack {
  QString id;
  int position = 0;
  qint64 lengthMs = 0;
  VXMBRecording recording;
};

struct VXMBMedium {
  int position = 0;
  QString format;
  int trackCount = 0;  // the medium's own count, at least the tracks listed
  QList<VXMBTrack> tracks;
};

struct VXMBLabelInfo {
  QString catalogNumber;
  QString labelName;
};

struct VXMBRelease {
  QString id;
  QString title;
  QString date;
  QString country;
  QString status;
  QString barcode;
  QString asin;
  QString script;
  QList<VXMBArtist> artistCredit;
  VXMBReleaseGroup releaseGroup;
  QList<VXMBLabelInfo> labelInfos;
  QList<VXMBMedium> media;
};

struct VXMBSearchAnswer {
  int count = 0;  // matches the service has, beyond the page given
  QList<VXMBRecording> recordings;
};

namespace VXMBNames {
// Names (or sort names) of the credited artists in credit order, empty ones skipped,
// joined by "," with no spaces.
QString creditNames(const QList<VXMBArtist> &credit, bool sortNames = false);
}  // namespace VXMBNames
