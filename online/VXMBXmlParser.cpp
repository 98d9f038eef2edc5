/*
 * Turns MusicBrainz web-service XML into the model values. parse reads the body through VXXmlTree.
 * parseSearch and parseRelease then find their top element under the root and build values with
 * the helpers here. A missing element or attribute never fails a parse: every VXXmlTree lookup
 * accepts a null node, so gaps give empty strings, zero numbers or empty lists. Recordings,
 * credits and release groups come from the same helpers for search answers and for release tracks.
 * On success the output is reset before it is filled; on failure it is left as it was.
 */
#include "online/VXMBXmlParser.h"

#include "online/VXXmlTree.h"

namespace {

using namespace VXXmlTree;

// Gives 0 for a missing element and for empty or non-numeric text, since toLongLong answers 0 when
// it cannot convert.
qint64 childNumber(const xmlNode *parent, const char *name) {
  return childText(parent, name).toLongLong();
}

VXMBArtist artistOf(const xmlNode *artist) {
  return {attr(artist, "id"), childText(artist, "name"), childText(artist, "sort-name")};
}

// Entries keep document order. A missing artist-credit element gives an empty list, and a
// name-credit without an artist child is skipped.
QList<VXMBArtist> creditOf(const xmlNode *owner) {
  QList<VXMBArtist> credit;
  eachChild(child(owner, "artist-credit"), "name-credit", [&](const xmlNode *nc) {
    if (const xmlNode *artist = child(nc, "artist")) credit << artistOf(artist);
  });
  return credit;
}

VXMBReleaseGroup groupOf(const xmlNode *group) {
  return {attr(group, "id"), attr(group, "type"), childText(group, "primary-type")};
}

// rec may be null (a track without a recording element), which gives a recording with every field
// empty and every list empty.
VXMBRecording recordingOf(const xmlNode *rec) {
  VXMBRecording r;
  r.id = attr(rec, "id");
  r.title = childText(rec, "title");
  r.lengthMs = childNumber(rec, "length");
  r.artistCredit = creditOf(rec);
  // The code is taken from the id attribute, or from the element's text when that attribute is
  // absent or empty.
  eachChild(child(rec, "isrc-list"), "isrc", [&](const xmlNode *isrc) {
    QString code = attr(isrc, "id");
    if (code.isEmpty()) code = text(isrc);
    r.isrcs << code;
  });
  eachChild(child(rec, "release-list"), "release", [&](const xmlNode *rel) {
    r.releases << VXMBReleaseRef{attr(rel, "id"), childText(rel, "title"), childText(rel, "date"),
                                 childText(rel, "country"), groupOf(child(rel, "release-group"))};
  });
  // Every relation-list child is walked here, unlike the single list above. Only relations that
  // hold a work are kept, and inside a work only relations that hold an artist.
  eachChild(rec, "relation-list", [&](const xmlNode *list) {
    eachChild(list, "relation", [&](const xmlNode *rel) {
      const xmlNode *work = child(rel, "work");
      if (!work) return;
      VXMBWork w{attr(work, "id"), childText(work, "title"), {}};
      eachChild(work, "relation-list", [&](const xmlNode *workList) {
        eachChild(workList, "relation", [&](const xmlNode *wr) {
          const xmlNode *artist = child(wr, "artist");
          if (artist) w.relations << VXMBWorkRelation{attr(wr, "type"), artistOf(artist)};
        });
      });
      r.works << w;
    });
  });
  return r;
}

// Parses body into a tree; refuses what is not plain XML. Answers are parsed on the main
// thread, which sets the parser up.
Doc parse(const QByteArray &body, QString *error) {
  prepareOnMainThread();
  return read(body, false, error);
}

}  // namespace

namespace VXMBNames {
// Empty names are skipped and the rest are joined by a bare comma. For example, names "A", "" and
// "B" give "A,B", and an empty credit gives an empty string.
QString creditNames(const QList<VXMBArtist> &credit, bool sortNames) {
  QStringList names;
  for (const VXMBArtist &a : credit) {
    const QString &n = sortNames ? a.sortName : a.name;
    if (!n.isEmpty()) names << n;
  }
  return names.join(u',');
}
}  // namespace VXMBNames

namespace VXMBXmlParser {

bool parseSearch(const QByteArray &body, VXMBSearchAnswer *answer, QString *error) {
  QString why;
  const Doc doc = parse(body, &why);
  // A failed read gives a null root, and child of null is null, so a bad body and a missing list
  // both end in the branch below.
  const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  const xmlNode *list = child(root, "recording-list");
  // why is empty only when the XML was read but lacks the element, which gets its own message.
  // error may be null.
  if (!list) {
    if (error) *error = why.isEmpty() ? QStringLiteral("the answer has no recording list") : why;
    return false;
  }
  *answer = {};
  answer->count = attr(list, "count").toInt();
  eachChild(list, "recording", [&](const xmlNode *rec) { answer->recordings << recordingOf(rec); });
  return true;
}

bool parseRelease(const QByteArray &body, VXMBRelease *release, QString *error) {
  QString why;
  const Doc doc = parse(body, &why);
  const xmlNode *root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  const xmlNode *rel = child(root, "release");
  if (!rel) {
    if (error) *error = why.isEmpty() ? QStringLiteral("the answer has no release") : why;
    return false;
  }
  // release must not be null; it is dereferenced unchecked.
  VXMBRelease &r = *release;
  r = {};
  r.id = attr(rel, "id");
  r.title = childText(rel, "title");
  r.date = childText(rel, "date");
  r.country = childText(rel, "country");
  r.status = childText(rel, "status");
  r.barcode = childText(rel, "barcode");
  r.asin = childText(rel, "asin");
  // The script sits one level down, inside text-representation; either element missing gives an
  // empty string.
  r.script = childText(child(rel, "text-representation"), "script");
  r.artistCredit = creditOf(rel);
  r.releaseGroup = groupOf(child(rel, "release-group"));
  eachChild(child(rel, "label-info-list"), "label-info", [&](const xmlNode *li) {
    r.labelInfos << VXMBLabelInfo{childText(li, "catalog-number"),
                                  childText(child(li, "label"), "name")};
  });
  eachChild(child(rel, "medium-list"), "medium", [&](const xmlNode *med) {
    VXMBMedium m;
    m.position = int(childNumber(med, "position"));
    m.format = childText(med, "format");
    const xmlNode *tracks = child(med, "track-list");
    eachChild(tracks, "track", [&](const xmlNode *tr) {
      VXMBTrack t;
      t.id = attr(tr, "id");
      t.position = int(childNumber(tr, "position"));
      t.lengthMs = childNumber(tr, "length");
      t.recording = recordingOf(child(tr, "recording"));
      // A track whose length is missing or unparsable (so 0) takes its recording's length instead.
      if (t.lengthMs == 0) t.lengthMs = t.recording.lengthMs;
      m.tracks << t;
    });
    // The larger of the declared count and the tracks read wins. For example, count="12" with 10
    // tracks listed gives 12, and a missing count (0) with 10 tracks gives 10.
    m.trackCount = std::max(int(attr(tracks, "count").toInt()), int(m.tracks.size()));
    r.media << m;
  });
  return true;
}

}  // namespace VXMBXmlParser
