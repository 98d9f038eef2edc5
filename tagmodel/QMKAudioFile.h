#pragma once

#include <QMap>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

#include "platform/QMKError.h"
#include "tagmodel/QMKFieldDictionary.h"

namespace TagLib {
class File;
class IOStream;
namespace ID3v1 {
class Tag;
}
namespace ID3v2 {
class Tag;
class Frame;
}  // namespace ID3v2
namespace APE {
class Tag;
}
template <class Key, class T>
class Map;
class ByteVector;
template <class T>
class List;
}  // namespace TagLib

class QMKTagMapDic;
struct QMKHeldValues;

// Field key constants.
namespace QMKField {
inline const QString AlbumImg = QStringLiteral("AlbumImg");
inline const QString Title = QStringLiteral("Title");
inline const QString Track = QStringLiteral("Track");
inline const QString DiscNumber = QStringLiteral("DiscNumber");
inline const QString Rating = QStringLiteral("Rating");
inline const QString Comment = QStringLiteral("Comment");
inline const QString LRC = QStringLiteral("LRC");
inline const QString Podcast = QStringLiteral("Podcast");
inline const QString URL = QStringLiteral("URL");
}  // namespace QMKField

using QMKCustomTags = QMap<QString, QString>;

// Posted on the main thread when an audio file's status changes; object: the file.
inline const QString VXAudioItemStatusChangeNotification =
    QStringLiteral("VXAudioItemStatusChangeNotification");

// One audio file of the library: path, audio properties, field values, custom tags and
// edit state. Subclasses read and write one container format each.
class QMKAudioFile : public std::enable_shared_from_this<QMKAudioFile> {
 public:
  enum FileType { None = 0, MPEG = 1, MP4 = 2, APE = 3, FLAC = 4, Ogg = 5, AIFF = 6, WAV = 7 };
  enum Status { AsOnDisk = 0, Modified = 1, Missing = 2, SaveFailed = 3 };

  QMKAudioFile();
  virtual ~QMKAudioFile();
  QMKAudioFile(const QMKAudioFile &) = delete;
  QMKAudioFile &operator=(const QMKAudioFile &) = delete;

  // Reads the file at filePath() into the object; the base reads nothing.
  virtual void dumpMediaAttribInfo(QMKError *error = nullptr);
  // Writes the object to the file at targetPath. The base only answers whether a write is
  // needed (modified, or a pending encoding change).
  virtual bool saveNew(const QString &targetPath, QMKError *error = nullptr);
  // A new object of the same class sharing this one's field dictionary (see copy rule).
  virtual std::shared_ptr<QMKAudioFile> copy() const;
  // A copy with its own field dictionary, custom tags and every other member, for a save
  // worker to convert, number and write while the main thread goes on showing this object.
  // It announces nothing: nobody observes it.
  std::shared_ptr<QMKAudioFile> copyForSave() const;
  // Main thread: takes over what writing a copyForSave() copy changed (converted and
  // renumbered values, pictures now pointing at the file just written, the tag flags).
  // False, changing nothing, when this object's values were edited after the copy was made:
  // they are newer than what was written.
  bool adoptSaved(const QMKAudioFile &saved);

  void initProperties();
  void clearAllTags();
  void restoreFromLocal();

  // Keyed archive: a JSON document of the archived fields (pictures as base64 bytes).
  QByteArray archive() const;
  static std::shared_ptr<QMKAudioFile> unarchive(const QByteArray &data);

  // --- edit state ---
  int status() const { return status_.load(); }
  void setStatus(int status);  // announces a change on the main thread
  bool encodingChanged() const { return encodingChanged_; }
  void setEncodingChanged(bool v) { encodingChanged_ = v; }
  bool bTrackNumAuto() const { return bTrackNumAuto_; }
  void setBTrackNumAuto(bool v) { bTrackNumAuto_ = v; }
  // Set by clearAllTags, cleared by restoreFromLocal. An emptied dictionary alone leaves a
  // tag's frames in place when saved (absent keys are not written), so a saver that sees this
  // flag removes the file's existing tags first, and resets it after a successful write.
  bool tagsCleared() const { return tagsCleared_; }
  void setTagsCleared(bool v) { tagsCleared_ = v; }
  // Why the last read of the file failed (code 0: it was read). Kept so the library can
  // mark a file it could not read instead of showing it as a good one.
  const QMKError &readError() const { return readError_; }
  bool readFailed() const { return readError_.code != 0; }
  void setReadError(const QMKError &e) { readError_ = e; }

  // --- plain properties ---
  int eumFileType() const { return eumFileType_; }
  void setEumFileType(int v) { eumFileType_ = v; }
  int eumFileSubType() const { return eumFileSubType_; }
  void setEumFileSubType(int v) { eumFileSubType_ = v; }
  int channels() const { return channels_; }
  void setChannels(int v) { channels_ = v; }
  int sampleRate() const { return sampleRate_; }
  void setSampleRate(int v) { sampleRate_ = v; }
  int bitrate() const { return bitrate_; }
  void setBitrate(int v) { bitrate_ = v; }
  double duration() const { return duration_; }
  void setDuration(double v) { duration_ = v; }
  QString filePath() const { return filePath_; }
  // The file name is listed and searched with the field values, so it counts as their change.
  void setFilePath(const QString &v) {
    filePath_ = v;
    dicReadInfo_->touch();
  }
  QString fileName() const;
  QUrl previewItemURL() const;
  QString dateFmt() const { return dateFmt_; }
  void setDateFmt(const QString &v) { dateFmt_ = v; }
  QString renameTokenStr() const { return renameTokenStr_; }
  void setRenameTokenStr(const QString &v) { renameTokenStr_ = v; }
  QString fileKind() const { return fileKind_; }
  void setFileKind(const QString &v) { fileKind_ = v; }
  QString strTagVersion() const { return strTagVersion_; }
  void setStrTagVersion(const QString &v) { strTagVersion_ = v; }
  QString strMineType() const { return strMineType_; }
  void setStrMineType(const QString &v) { strMineType_ = v; }
  qint64 tagType() const { return tagType_; }
  void setTagType(qint64 v) { tagType_ = v; }
  qint64 id3v2MajorVersion() const { return id3v2MajorVersion_; }
  void setId3v2MajorVersion(qint64 v) { id3v2MajorVersion_ = v; }
  qint64 id3v2RevisionVersion() const { return id3v2RevisionVersion_; }
  void setId3v2RevisionVersion(qint64 v) { id3v2RevisionVersion_ = v; }
  quint64 ratingCounter() const { return ratingCounter_; }
  void setRatingCounter(quint64 v) { ratingCounter_ = v; }

  // --- dictionaries (handed out by reference; callers may change them) ---
  QMKFieldDictionary &dicReadInfo() { return *dicReadInfo_; }
  const QMKFieldDictionary &dicReadInfo() const { return *dicReadInfo_; }
  QMKCustomTags &dicCustomTags() { return dicCustomTags_; }
  const QMKCustomTags &dicCustomTags() const { return dicCustomTags_; }
  QMKCustomTags &dicURLCustomTags() { return dicURLCustomTags_; }
  const QMKCustomTags &dicURLCustomTags() const { return dicURLCustomTags_; }

  // --- field accessors: a getter gives a null QString when the key is absent; a setter
  // replaces the value and leaves status alone. ---
#define QMK_FIELD(getter, Setter, key)              \
  QString getter() const {                          \
    return dicReadInfo_->text(QStringLiteral(key)); \
  }                                                 \
  void set##Setter(const QString &v) {              \
    dicReadInfo_->setText(QStringLiteral(key), v);  \
  }
  QMK_FIELD(title, Title, "Title")
  QMK_FIELD(artist, Artist, "Artist")
  QMK_FIELD(albumArtist, AlbumArtist, "AlbumArtist")
  QMK_FIELD(album, Album, "Album")
  QMK_FIELD(date, Date, "Date")
  QMK_FIELD(genre, Genre, "Genre")
  QMK_FIELD(publisher, Publisher, "Publisher")
  QMK_FIELD(composer, Composer, "Composer")
  QMK_FIELD(copyright, Copyright, "Copyright")
  QMK_FIELD(comment, Comment, "Comment")
  QMK_FIELD(lyric, Lyric, "LRC")
  QMK_FIELD(track, Track, "Track")
  QMK_FIELD(discNumber, DiscNumber, "DiscNumber")
  QMK_FIELD(grouping, Grouping, "Grouping")
  QMK_FIELD(BPM, BPM, "BPM")
  QMK_FIELD(encodedBy, EncodedBy, "EncodedBy")
  QMK_FIELD(originArtist, OriginArtist, "OriginArtist")
  QMK_FIELD(URL, URL, "URL")
  QMK_FIELD(partOfCompilation, PartOfCompilation, "PartOfCompilation")
  QMK_FIELD(description, Description, "Description")
  QMK_FIELD(sortTitle, SortTitle, "SortTitle")
  QMK_FIELD(sortAlbum, SortAlbum, "SortAlbum")
  QMK_FIELD(sortAlbumArtist, SortAlbumArtist, "SortAlbumArtist")
  QMK_FIELD(sortArtist, SortArtist, "SortArtist")
  QMK_FIELD(sortComposer, SortComposer, "SortComposer")
  QMK_FIELD(mood, Mood, "Mood")
  QMK_FIELD(conductor, Conductor, "Conductor")
  QMK_FIELD(lyricist, Lyricist, "Lyricist")
  QMK_FIELD(originLyricist, OriginLyricist, "OriginLyricist")
  QMK_FIELD(remixer, Remixer, "Remixer")
  QMK_FIELD(originAlbum, OriginAlbum, "OriginAlbum")
  QMK_FIELD(radioStationName, RadioStationName, "RadioStationName")
  QMK_FIELD(ISRC, ISRC, "ISRC")
  QMK_FIELD(catalog, Catalog, "Catalog")
  QMK_FIELD(initialKey, InitialKey, "InitialKey")
  QMK_FIELD(fileInfoURL, FileInfoURL, "FileInfoURL")
  QMK_FIELD(audioSrcURL, AudioSrcURL, "AudioSrcURL")
  QMK_FIELD(artistURL, ArtistURL, "ArtistURL")
  QMK_FIELD(radioStationURL, RadioStationURL, "RadioStationURL")
  QMK_FIELD(buyCDURL, BuyCDURL, "BuyCDURL")
  QMK_FIELD(releaseTime, ReleaseTime, "ReleaseTime")
  QMK_FIELD(podcast, Podcast, "Podcast")
  QMK_FIELD(podcastDesc, PodcastDesc, "PodcastDescription")
  QMK_FIELD(podcastCategory, PodcastCategory, "PodcastCategoy")
  QMK_FIELD(podcastID, PodcastID, "PodcastID")
  QMK_FIELD(podcastURL, PodcastURL, "PodCastURL")
  QMK_FIELD(mediaType, MediaType, "MediaType")
  QMK_FIELD(rating, Rating, "Rating")
  QMK_FIELD(arranger, Arranger, "ARRANGER")
  QMK_FIELD(engineer, Engineer, "ENGINEER")
  QMK_FIELD(producer, Producer, "PRODUCER")
  QMK_FIELD(dj_mixer, Dj_mixer, "DJMIXER")
  QMK_FIELD(mixer, Mixer, "MIXER")
#undef QMK_FIELD
  // The picture list itself; created empty when absent so callers can fill it in place.
  QMKArtworkList &albumImg();
  void setAlbumImg(const QMKArtworkList &images);

  // --- encoding ("jpg", "png", ... exact lower-case names); empty when not encodable ---
  static QByteArray image(const Artwork &image, const QString &extension);

  // --- text transforms ---
  static QString convertString(const QString &text, const QString &encoding);
  // convertString with the current legacy encoding (QMKLegacyEncoding); logs a decode failure.
  static QString convertStringToGEncoding(const QString &text);
  void convertToEncoding(const QString &encoding);
  QString getTagValue(const QString &text, int modifyType) const;
  bool modifyTagWithType(int modifyType, long *tagChangedCount = nullptr);
  QString sentenceCapitalizedString(const QString &text) const;
  bool removeExtraSpaces(long *count = nullptr) {
    return modifyTagWithType(0, count);
  }
  bool capitalizeEveryWords(long *count = nullptr) {
    return modifyTagWithType(1, count);
  }
  bool sentenceCase(long *count = nullptr) {
    return modifyTagWithType(2, count);
  }
  bool lowerCase(long *count = nullptr) {
    return modifyTagWithType(3, count);
  }
  bool upperCase(long *count = nullptr) {
    return modifyTagWithType(4, count);
  }

  // --- audio properties shared by every format ---
  void dumpAudioPropeties(TagLib::File *file);

  // --- ID3 reading (MPEG, FLAC, WAV, AIFF) ---
  void dumpID3V1Info(TagLib::ID3v1::Tag *tag);
  void dumpID3V2Info(TagLib::ID3v2::Tag *tag);
  void readID3TIPLFrame(TagLib::ID3v2::Tag *tag);
  void readID3UserCustomFrames(TagLib::ID3v2::Tag *tag, const QMKTagMapDic &tagMap);

  // --- ID3v2 writing ---
  void saveID3V2Info(TagLib::ID3v2::Tag *tag);
  void saveFormedTags(TagLib::ID3v2::Tag *tag, const QMKTagMapDic &mapDic);
  void saveCustomTags(TagLib::ID3v2::Tag *tag, const QMKTagMapDic &mapDic);
  void saveURLCustomTags(TagLib::ID3v2::Tag *tag);

  // --- APE tags (MPEG, Monkey's Audio) ---
  void dumpAPETagInfo(TagLib::APE::Tag *tag);
  void saveAPETagInfo(TagLib::APE::Tag *tag);

 protected:
  // Copy rule: same class, no init, shared field dictionary; subclasses implement
  // copy() as `return copyInto(std::make_shared<Subclass>(CopyTag{}));`.
  struct CopyTag {};
  explicit QMKAudioFile(CopyTag);
  std::shared_ptr<QMKAudioFile> copyInto(std::shared_ptr<QMKAudioFile> target) const;

  // The end of every format's save: writer edits the file at targetPath (fileType) through
  // QMKSafeSave. A failure sets the save-failed status. Success forgets tagsCleared and,
  // when targetPath is this object's own file, runs rebindPictures so that pictures read
  // from the file point at the copies just written.
  bool saveThroughSafeSave(const QString &targetPath, int fileType,
                           const std::function<bool(TagLib::IOStream *, QMKError *)> &writer,
                           QMKError *error, const std::function<void()> &rebindPictures = {});

  // The standard fields into tag where they differ from what it held before the save.
  void writeFormedTags(TagLib::ID3v2::Tag *tag, const QMKTagMapDic &mapDic,
                       const QMKHeldValues &held);

  std::shared_ptr<QMKFieldDictionary> dicReadInfo_;
  QMKCustomTags dicCustomTags_;
  QMKCustomTags dicURLCustomTags_;
  bool encodingChanged_ = false;
  bool bTrackNumAuto_ = false;
  bool tagsCleared_ = false;
  QMKError readError_;
  int eumFileType_ = 0;
  std::atomic<int> status_{0};
  int channels_ = 0;
  int sampleRate_ = 0;
  int bitrate_ = 0;
  int eumFileSubType_ = 0;
  QString filePath_;
  QString dateFmt_;
  QString renameTokenStr_;
  QString fileKind_;
  double duration_ = 0;
  QString strTagVersion_;
  QString strMineType_;
  qint64 tagType_ = 0;
  qint64 id3v2MajorVersion_ = 0;
  qint64 id3v2RevisionVersion_ = 0;
  quint64 ratingCounter_ = 0;
  // Members added here are carried by copyForSave() and, where a write may change them,
  // taken back by adoptSaved().

 private:
  // Of a copyForSave() copy: the revision of the source's dictionary when it was copied.
  quint64 sourceRevision_ = 0;
  // Expires with the object, so a status announcement queued for an object that is not
  // owned by a shared_ptr can tell that the object is gone.
  std::shared_ptr<const bool> lifeToken_ = std::make_shared<const bool>(true);
};

using QMKAudioFilePtr = std::shared_ptr<QMKAudioFile>;
