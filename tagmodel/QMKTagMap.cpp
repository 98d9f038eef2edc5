/*
 * Translates the program's field keys into each tag kind's native identifiers, all from the single
 * kRows table. QMKTagMap builds one QMKTagMapDic per tag kind by walking that table's column for
 * the kind, and stores it under the kind's decimal text. Each QMKTagMapDic keeps its pairs in
 * table order and also indexes them by field key and by native identifier. sharedMap builds the
 * whole set once, and callers then only read it through pointers or copies.
 */
#include "tagmodel/QMKTagMap.h"

// keys and nativeIds are parallel lists, so entry i pairs keys[i] with nativeIds[i]. A size
// mismatch asserts in debug builds; otherwise the longer list's tail is ignored. nativeIndex_ maps
// each identifier to its row position.
QMKTagMapDic::QMKTagMapDic(const QStringList &keys, const QStringList &nativeIds) {
  Q_ASSERT(keys.size() == nativeIds.size());
  const qsizetype n = qMin(keys.size(), nativeIds.size());
  entries_.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    entries_.append({keys[i], nativeIds[i]});
    index_.insert(keys[i], nativeIds[i]);
    nativeIndex_.insert(nativeIds[i], int(i));
  }
}

// An unknown key gives an empty QString.
QString QMKTagMapDic::value(const QString &fieldKey) const {
  return index_.value(fieldKey);
}

bool QMKTagMapDic::containsNativeId(const QString &nativeId) const {
  return nativeIndex_.contains(nativeId);
}

// Returned in the order the entries were given, which for the shared map is kRows order.
QStringList QMKTagMapDic::keys() const {
  QStringList out;
  out.reserve(entries_.size());
  for (const auto &e : entries_) out.append(e.first);
  return out;
}

namespace {

// Field key, then the native identifier in ID3v2, APE, MP4, Xiph comment and RIFF INFO;
// nullptr where the kind has no entry. Row order is the order readers and writers walk.
struct Row {
  const char16_t *key;
  // Indexed by the column position 0 to 4, which must match the kinds array in the QMKTagMap
  // constructor.
  const char16_t *native[5];
};

constexpr Row kRows[] = {
    {u"AlbumImg", {u"APIC", u"COVER ART (FRONT)", u"covr", u"METADATA_BLOCK_PICTURE", u"APIC"}},
    {u"Title", {u"TIT2", u"TITLE", u"\u00A9nam", u"TITLE", u"INAM"}},
    {u"Date", {u"TDRC", u"YEAR", u"\u00A9day", u"DATE", u"YEAR"}},
    {u"Track", {u"TRCK", u"TRACK", u"trkn", u"TRACKNUMBER", u"ITRK"}},
    {u"LRC", {u"USLT", u"LYRICS", u"\u00A9lyr", u"LYRICS", u"USLT"}},
    {u"Album", {u"TALB", u"ALBUM", u"\u00A9alb", u"ALBUM", u"IPRD"}},
    {u"Genre", {u"TCON", u"GENRE", u"\u00A9gen", u"GENRE", u"IGNR"}},
    {u"Artist", {u"TPE1", u"ARTIST", u"\u00A9ART", u"ARTIST", u"IART"}},
    {u"AlbumArtist", {u"TPE2", u"ALBUMARTIST", u"aART", u"ALBUMARTIST", u"TPE2"}},
    {u"Publisher", {u"TPUB", u"LABEL", u"labl", u"LABEL", u"TPUB"}},
    {u"Composer", {u"TCOM", u"COMPOSER", u"\u00A9wrt", u"COMPOSER", u"IMUS"}},
    {u"Copyright", {u"TCOP", u"COPYRIGHT", u"cprt", u"COPYRIGHT", u"ICOP"}},
    {u"Comment", {u"COMM", u"COMMENT", u"\u00A9cmt", u"COMMENT", u"ICMT"}},
    {u"Grouping", {u"TIT1", u"GROUPING", u"\u00A9grp", u"GROUPING", u"TIT1"}},
    {u"DiscNumber", {u"TPOS", u"DISC", u"disk", u"DISCNUMBER", u"TPOS"}},
    {u"BPM", {u"TBPM", u"BPM", u"tmpo", u"BPM", u"TBPM"}},
    {u"Rating", {u"POPM", u"RATING", u"rtng", u"RATING", u"IRTD"}},
    {u"EncodedBy", {u"TENC", u"ENCODEDBY", u"\u00A9enc", u"ENCODEDBY", u"ITCH"}},
    {u"ReleaseTime", {u"TDRL", u"RELEASETIME", u"relt", u"RELEASETIME", u"ICRD"}},
    {u"Description", {u"TIT3", u"SUBTITLE", u"subt", u"SUBTITLE", u"TIT3"}},
    {u"Podcast", {u"PCST", u"PODCAST", u"pcst", u"PODCAST", u"PCST"}},
    {u"PodcastDescription",
     {u"TDES", u"ITUNESPODCASTDESC", u"desc", u"ITUNESPODCASTDESC", u"TDES"}},
    {u"PodcastCategoy",
     {u"TCAT", u"ITUNESPODCASTCATEGORY", u"catg", u"ITUNESPODCASTCATEGORY", u"TCAT"}},
    {u"PodcastID", {u"TGID", u"ITUNESPODCASTID", u"pcid", u"ITUNESPODCASTID", u"TGID"}},
    {u"PodCastURL", {u"WFED", u"ITUNESPODCASTURL", u"purl", u"ITUNESPODCASTURL", u"WFED"}},
    {u"OriginArtist", {u"TOPE", u"ORIGINARTIST", u"\u00A9ope", u"ORIGINARTIST", u"TOPE"}},
    {u"PartOfCompilation", {u"TCMP", u"COMPILATION", u"cpil", u"COMPILATION", u"TCMP"}},
    {u"Mood", {u"TMOO", u"MOOD", u"mood", u"MOOD", u"TMOO"}},
    {u"Conductor", {u"TPE3", u"CONDUCTOR", u"cond", u"CONDUCTOR", u"TPE3"}},
    {u"Lyricist", {u"TEXT", u"LYRICIST", u"lyrt", u"LYRICIST", u"TEXT"}},
    {u"OriginLyricist", {u"TOLY", u"ORIGINALLYRICIST", u"olyr", u"ORIGINALLYRICIST", u"TOLY"}},
    {u"Remixer", {u"TPE4", u"MIXARTIST", u"rmix", u"MIXARTIST", u"TPE4"}},
    {u"OriginAlbum", {u"TOAL", u"ORIGINALALBUM", u"oalb", u"ORIGINALALBUM", u"TOAL"}},
    {u"RadioStationName", {u"TRSN", u"RADIOSTATIONNAME", u"rnam", u"RADIOSTATIONNAME", u"TRSN"}},
    {u"ISRC", {u"TSRC", u"ISRC", u"----:com.apple.iTunes:ISRC", u"ISRC", u"ISRC"}},
    {u"Catalog", {u"TXXX:CATALOGNUMBER", u"LABELNO", u"cat#", u"LABELNO", u"CATALOGNUMBER"}},
    {u"InitialKey",
     {u"TKEY", u"INITIALKEY", u"----:com.apple.iTunes:INITIALKEY", u"INITIALKEY", u"TKEY"}},
    {u"FileInfoURL", {u"WOAF", u"AUDIOFILEURL", u"furl", u"AUDIOFILEURL", u"WOAF"}},
    {u"AudioSrcURL", {u"WOAS", u"AUDIOSOURCEURL", u"surl", u"AUDIOSOURCEURL", u"WOAS"}},
    {u"ArtistURL", {u"WOAR", u"AUTHORURL", u"aurl", u"AUTHORURL", u"WOAR"}},
    {u"RadioStationURL", {u"WORS", u"RADIOSTATIONURL", u"rurl", u"RADIOSTATIONURL", u"WORS"}},
    {u"BuyCDURL", {u"WCOM", u"BUYCDURL", u"burl", u"BUYCDURL", u"WCOM"}},
    {u"SortTitle", {u"TSOT", u"TITLESORT", u"sonm", u"TITLESORT", u"TSOT"}},
    {u"SortArtist", {u"TSOP", u"ARTISTSORT", u"soar", u"ARTISTSORT", u"TSOP"}},
    {u"SortAlbum", {u"TSOA", u"ALBUMSORT", u"soal", u"ALBUMSORT", u"TSOA"}},
    {u"SortAlbumArtist", {u"TSO2", u"ALBUMARTISTSORT", u"soaa", u"ALBUMARTISTSORT", u"TSO2"}},
    {u"SortComposer", {u"TSOC", u"COMPOSERSORT", u"soco", u"COMPOSERSORT", u"TSOC"}},
    {u"MediaType", {u"TMED", u"MEDIA", u"----:com.apple.iTunes:MEDIA", u"MEDIA", u"ISRF"}},
    {u"ARRANGER",
     {u"TIPL:ARRANGER", u"ARRANGER", u"----:com.apple.iTunes:ARRANGER", u"ARRANGER", u"ARRANGER"}},
    {u"ENGINEER",
     {u"TIPL:ENGINEER", u"ENGINEER", u"----:com.apple.iTunes:ENGINEER", u"ENGINEER", u"IWRI"}},
    {u"PRODUCER",
     {u"TIPL:PRODUCER", u"PRODUCER", u"----:com.apple.iTunes:PRODUCER", u"PRODUCER", u"IPRO"}},
    {u"DJMIXER",
     {u"TIPL:DJ-MIX", u"DJMIXER", u"----:com.apple.iTunes:DJMIXER", u"DJMIXER", u"DJ-MIX"}},
    {u"MIXER", {u"TIPL:MIX", u"MIXER", u"----:com.apple.iTunes:MIXER", u"MIXER", u"MIX"}},
    {u"TIPL", {u"TIPL", nullptr, nullptr, nullptr, u"TIPL"}},
};

}  // namespace

// Each kind's dictionary keeps the rows whose entry for that kind is not nullptr, in row order.
// With the 54 rows above, ID3v2 and RIFF INFO get 54 pairs each, and APE, MP4 and Xiph comment get
// 53 each, because only the TIPL row is skipped.
QMKTagMap::QMKTagMap() {
  // Kept in the same order as the columns of Row::native.
  const qint64 kinds[5] = {ID3v2, APE, MP4, Xiph, RiffInfo};
  for (int k = 0; k < 5; ++k) {
    QStringList keys;
    QStringList ids;
    for (const Row &row : kRows) {
      if (!row.native[k]) continue;
      keys.append(QString::fromUtf16(row.key));
      ids.append(QString::fromUtf16(row.native[k]));
    }
    // Stored under the decimal text of the kind's value, the same key getTagMapDicWithTagType
    // looks up.
    maps_.insert(QString::number(kinds[k]), QMKTagMapDic(keys, ids));
  }
  // ID3v1 has a fixed field set and so an empty map.
  maps_.insert(QString::number(ID3v1), QMKTagMapDic());
}

const QMKTagMap &QMKTagMap::sharedMap() {
  // Function-local static: initialised exactly once even when first used from several threads.
  static const QMKTagMap instance;
  return instance;
}

// The pointer points into maps_. For sharedMap it stays valid until the process exits. A kind with
// no map, including any combination of bits, gives nullptr.
const QMKTagMapDic *QMKTagMap::getTagMapDicWithTagType(qint64 tagKind) const {
  // Looked up by decimal text so a combination of bits (3, 6, ...) never matches.
  const auto it = maps_.constFind(QString::number(tagKind));
  return it == maps_.cend() ? nullptr : &it.value();
}

// For example, "Title" gives "TIT2" and "Catalog" gives "TXXX:CATALOGNUMBER". An unknown key gives
// an empty string.
QString QMKTagMap::getID3V2TagIDWithName(const QString &fieldKey) const {
  const QMKTagMapDic *map = getTagMapDicWithTagType(ID3v2);
  return map ? map->value(fieldKey) : QString();
}
