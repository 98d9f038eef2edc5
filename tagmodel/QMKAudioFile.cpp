#include "tagmodel/QMKAudioFile.h"

#include <taglib/audioproperties.h>
#include <taglib/tfile.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKFileOpening.h"
#include "tagmodel/QMKFormatSupport.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKSafeSave.h"
#include "tagmodel/QMKSaveError.h"

QMKAudioFile::QMKAudioFile() : dicReadInfo_(std::make_shared<QMKFieldDictionary>()) {
  initProperties();
  status_ = AsOnDisk;
  dateFmt_ = QStringLiteral("yyyy-MM-dd");
  encodingChanged_ = false;
  dicReadInfo_->insert(QMKField::AlbumImg, QMKArtworkList());
}

// A copy gets its dictionary from copyInto(); the empty one only guards against use before.
QMKAudioFile::QMKAudioFile(CopyTag) : dicReadInfo_(std::make_shared<QMKFieldDictionary>()) {}

QMKAudioFile::~QMKAudioFile() = default;

namespace {
// Set while copyForSave() runs copy(): the copy takes its status without announcing it.
thread_local bool tQuietCopy = false;
}  // namespace

void QMKAudioFile::dumpMediaAttribInfo(QMKError *) {}

bool QMKAudioFile::saveNew(const QString &targetPath, QMKError *error) {
  if (status() != Modified && !encodingChanged_) return false;
  // A pipe or a device is never handed to a writer (opening one may block for ever), nor a
  // file that cannot be read back.
  int code = 0;
  const QString why = QMKFileOpening::refusal(targetPath, &code);
  if (code == QMKReadError::NotRegularCode || code == QMKReadError::UnreadableCode) {
    QMKFormatSupport::reportSaveFailure(*this, error, QMKSaveError::Domain,
                                        QMKSaveError::OpenFailedCode, why);
    return false;
  }
  return true;
}

std::shared_ptr<QMKAudioFile> QMKAudioFile::copy() const {
  return copyInto(std::shared_ptr<QMKAudioFile>(new QMKAudioFile(CopyTag{})));
}

std::shared_ptr<QMKAudioFile> QMKAudioFile::copyInto(std::shared_ptr<QMKAudioFile> target) const {
  if (!target) return target;
  // The dictionary is shared on purpose: an edit through either object shows in both.
  target->dicReadInfo_ = dicReadInfo_;
  target->filePath_ = filePath_;
  target->eumFileType_ = eumFileType_;
  target->renameTokenStr_ = renameTokenStr_;
  target->dateFmt_ = dateFmt_;
  target->fileKind_ = fileKind_;
  target->encodingChanged_ = encodingChanged_;
  target->bTrackNumAuto_ = bTrackNumAuto_;
  target->tagsCleared_ = tagsCleared_;
  target->bitrate_ = bitrate_;
  target->channels_ = channels_;
  target->sampleRate_ = sampleRate_;
  target->duration_ = duration_;
  target->strTagVersion_ = strTagVersion_;
  target->strMineType_ = strMineType_;
  if (tQuietCopy)
    target->status_ = status();
  else
    target->setStatus(status());
  return target;
}

std::shared_ptr<QMKAudioFile> QMKAudioFile::copyForSave() const {
  tQuietCopy = true;
  std::shared_ptr<QMKAudioFile> target = copy();
  tQuietCopy = false;
  if (!target) return target;
  target->dicReadInfo_ = std::make_shared<QMKFieldDictionary>(*dicReadInfo_);
  target->sourceRevision_ = dicReadInfo_->revision();
  target->dicCustomTags_ = dicCustomTags_;
  target->dicURLCustomTags_ = dicURLCustomTags_;
  target->readError_ = readError_;
  target->eumFileSubType_ = eumFileSubType_;
  target->tagType_ = tagType_;
  target->id3v2MajorVersion_ = id3v2MajorVersion_;
  target->id3v2RevisionVersion_ = id3v2RevisionVersion_;
  target->ratingCounter_ = ratingCounter_;
  return target;
}

bool QMKAudioFile::adoptSaved(const QMKAudioFile &saved) {
  if (dicReadInfo_->revision() != saved.sourceRevision_) return false;
  // A copy nobody changed still shares its data: taking it back would only mark the values
  // changed for every cache of them.
  if (!dicReadInfo_->isSharedWith(*saved.dicReadInfo_)) *dicReadInfo_ = *saved.dicReadInfo_;
  dicCustomTags_ = saved.dicCustomTags_;
  dicURLCustomTags_ = saved.dicURLCustomTags_;
  tagsCleared_ = saved.tagsCleared_;
  strTagVersion_ = saved.strTagVersion_;
  tagType_ = saved.tagType_;
  id3v2MajorVersion_ = saved.id3v2MajorVersion_;
  id3v2RevisionVersion_ = saved.id3v2RevisionVersion_;
  ratingCounter_ = saved.ratingCounter_;
  return true;
}

bool QMKAudioFile::saveThroughSafeSave(
    const QString &targetPath, int fileType,
    const std::function<bool(TagLib::IOStream *, QMKError *)> &writer, QMKError *error,
    const std::function<void()> &rebindPictures) {
  if (!QMKSafeSave::save(targetPath, fileType, writer, error)) {
    setStatus(SaveFailed);
    return false;
  }
  tagsCleared_ = false;
  if (rebindPictures && QMKFormatSupport::isSameFile(targetPath, filePath_)) rebindPictures();
  return true;
}

void QMKAudioFile::initProperties() {
  eumFileType_ = None;
  duration_ = 0;
}

void QMKAudioFile::setStatus(int status) {
  // exchange() makes the comparison and the store one step, so two threads setting the
  // same new value announce it once.
  if (status_.exchange(status) == status) return;

  void *object = static_cast<QMKAudioFile *>(this);
  std::weak_ptr<QMKAudioFile> owner = weak_from_this();
  if (!owner.expired()) {
    MainThread::post([owner, object] {
      // Held for the delivery, so observers may use the object.
      const std::shared_ptr<QMKAudioFile> alive = owner.lock();
      if (!alive) return;
      NotificationCenter::defaultCenter().post(VXAudioItemStatusChangeNotification, object);
    });
    return;
  }
  std::weak_ptr<const bool> token = lifeToken_;
  MainThread::post([token, object] {
    if (token.expired()) return;
    NotificationCenter::defaultCenter().post(VXAudioItemStatusChangeNotification, object);
  });
}

void QMKAudioFile::clearAllTags() {
  // The picture list goes too: "AlbumImg" is absent until something adds pictures again.
  dicReadInfo_->clear();
  dicCustomTags_.clear();
  dicURLCustomTags_.clear();
  tagsCleared_ = true;
  setStatus(Modified);
}

void QMKAudioFile::restoreFromLocal() {
  dicReadInfo_->clear();
  dicCustomTags_.clear();
  // The URL custom tags stay: the readers only add to them.
  const int fileType = eumFileType_;
  initProperties();
  eumFileType_ = fileType;
  QMKError error;
  dumpMediaAttribInfo(&error);
  readError_ = error.domain == QMKReadError::Domain ? error : QMKError{};
  // A reader that failed leaves no picture list; every object carries one.
  albumImg();
  setStatus(AsOnDisk);
  encodingChanged_ = false;
  tagsCleared_ = false;
}

QMKArtworkList &QMKAudioFile::albumImg() {
  QMKArtworkList *list = dicReadInfo_->artworkList(QMKField::AlbumImg);
  if (list) return *list;
  auto it = dicReadInfo_->insert(QMKField::AlbumImg, QMKArtworkList());
  return std::get<QMKArtworkList>(it.value());
}

void QMKAudioFile::setAlbumImg(const QMKArtworkList &images) {
  dicReadInfo_->insert(QMKField::AlbumImg, images);
}

QString QMKAudioFile::fileName() const {
  return QFileInfo(filePath_).fileName();
}

QUrl QMKAudioFile::previewItemURL() const {
  return QUrl::fromLocalFile(filePath_);
}

void QMKAudioFile::dumpAudioPropeties(TagLib::File *file) {
  if (!file) return;
  const TagLib::AudioProperties *props = file->audioProperties();
  if (!props) return;
  duration_ = props->lengthInSeconds();
  bitrate_ = props->bitrate();
  channels_ = props->channels();
  sampleRate_ = props->sampleRate();
}

QByteArray QMKAudioFile::image(const Artwork &image, const QString &extension) {
  // Exact lower-case names only; "JPG" is not a name here.
  QString type;
  if (extension == u"tif" || extension == u"tiff")
    type = QStringLiteral("tiff");
  else if (extension == u"bmp")
    type = QStringLiteral("bmp");
  else if (extension == u"gif")
    type = QStringLiteral("gif");
  else if (extension == u"jpg" || extension == u"jpeg")
    type = QStringLiteral("jpg");
  else if (extension == u"png")
    type = QStringLiteral("png");
  else
    return {};
  if (image.isNull()) return {};
  return image.encoded(type);
}

// ---------------------------------------------------------------------------------------
// Archive form: one UTF-8 JSON object.
//   "class"            most derived class name ("QMKMpegAudioFile", ...), to rebuild the
//                      same class; "eumFileType" picks the class when the name is unknown
//   "dicReadInfo"      object, field key -> text; "AlbumImg" -> array of pictures
//                      {"format": Qt format name, "data": base64 of the picture's bytes};
//                      a picture made from pixels is stored as PNG
//   "status", "eumFileType", "bitrate", "channels", "sampleRate": integers
//   "duration": number;  "encodingChanged", "bTrackNumAuto", "tagsCleared": booleans
//   "filePath", "renameTokenStr", "dateFmt", "fileKind", "strTagVersion", "strMineType":
//                      strings, null when unset
// Custom tags, tagType, the ID3v2 version numbers, ratingCounter and eumFileSubType are
// not part of it.
// ---------------------------------------------------------------------------------------
namespace {

QJsonValue stringOrNull(const QString &s) {
  return s.isNull() ? QJsonValue() : QJsonValue(s);
}

QString stringFrom(const QJsonValue &v) {
  return v.isString() ? v.toString() : QString();
}

QJsonArray picturesToJson(const QMKArtworkList &pictures) {
  QJsonArray out;
  for (const Artwork &art : pictures) {
    if (art.isNull()) continue;
    QByteArray bytes = art.data();
    QByteArray format = art.format();
    if (bytes.isEmpty()) {
      bytes = art.encoded(QStringLiteral("png"));
      format = "png";
    }
    if (bytes.isEmpty()) continue;
    out.append(QJsonObject{{"format", QString::fromLatin1(format)},
                           {"data", QString::fromLatin1(bytes.toBase64())}});
  }
  return out;
}

QMKArtworkList picturesFromJson(const QJsonArray &array) {
  QMKArtworkList out;
  for (const QJsonValue &v : array) {
    const QByteArray bytes =
        QByteArray::fromBase64(v.toObject().value(QStringLiteral("data")).toString().toLatin1());
    Artwork art = Artwork::fromData(bytes);
    if (!art.isNull()) out.append(art);
  }
  return out;
}

}  // namespace

QByteArray QMKAudioFile::archive() const {
  QJsonObject fields;
  for (auto it = dicReadInfo_->cbegin(); it != dicReadInfo_->cend(); ++it) {
    if (const QString *text = std::get_if<QString>(&it.value()))
      fields.insert(it.key(), *text);
    else
      fields.insert(it.key(), picturesToJson(std::get<QMKArtworkList>(it.value())));
  }
  QJsonObject root{
      {"class", QMKAudioFileMgr::classNameOf(*this)},
      {"dicReadInfo", fields},
      {"status", status()},
      {"filePath", stringOrNull(filePath_)},
      {"eumFileType", eumFileType_},
      {"renameTokenStr", stringOrNull(renameTokenStr_)},
      {"dateFmt", stringOrNull(dateFmt_)},
      {"fileKind", stringOrNull(fileKind_)},
      {"encodingChanged", encodingChanged_},
      {"bTrackNumAuto", bTrackNumAuto_},
      {"tagsCleared", tagsCleared_},
      {"bitrate", bitrate_},
      {"channels", channels_},
      {"sampleRate", sampleRate_},
      {"duration", duration_},
      {"strTagVersion", stringOrNull(strTagVersion_)},
      {"strMineType", stringOrNull(strMineType_)},
  };
  return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::shared_ptr<QMKAudioFile> QMKAudioFile::unarchive(const QByteArray &data) {
  QJsonParseError parseError;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &parseError);
  if (parseError.error != QJsonParseError::NoError || !doc.isObject()) return nullptr;
  const QJsonObject root = doc.object();

  const int fileType = root.value(QStringLiteral("eumFileType")).toInt();
  QMKAudioFilePtr file =
      QMKAudioFileMgr::makeAudioFile(root.value(QStringLiteral("class")).toString(), fileType);

  auto fields = std::make_shared<QMKFieldDictionary>();
  const QJsonObject jsonFields = root.value(QStringLiteral("dicReadInfo")).toObject();
  for (auto it = jsonFields.begin(); it != jsonFields.end(); ++it) {
    if (it.key() == QMKField::AlbumImg && it.value().isArray())
      fields->insert(it.key(), picturesFromJson(it.value().toArray()));
    else if (it.value().isString())
      fields->insert(it.key(), it.value().toString());
  }
  file->dicReadInfo_ = fields;
  file->dicCustomTags_.clear();
  file->dicURLCustomTags_.clear();
  file->filePath_ = stringFrom(root.value(QStringLiteral("filePath")));
  file->eumFileType_ = fileType;
  file->renameTokenStr_ = stringFrom(root.value(QStringLiteral("renameTokenStr")));
  file->dateFmt_ = stringFrom(root.value(QStringLiteral("dateFmt")));
  file->fileKind_ = stringFrom(root.value(QStringLiteral("fileKind")));
  file->encodingChanged_ = root.value(QStringLiteral("encodingChanged")).toBool();
  file->bTrackNumAuto_ = root.value(QStringLiteral("bTrackNumAuto")).toBool();
  file->tagsCleared_ = root.value(QStringLiteral("tagsCleared")).toBool();
  file->bitrate_ = root.value(QStringLiteral("bitrate")).toInt();
  file->channels_ = root.value(QStringLiteral("channels")).toInt();
  file->sampleRate_ = root.value(QStringLiteral("sampleRate")).toInt();
  file->duration_ = root.value(QStringLiteral("duration")).toDouble();
  file->strTagVersion_ = stringFrom(root.value(QStringLiteral("strTagVersion")));
  file->strMineType_ = stringFrom(root.value(QStringLiteral("strMineType")));
  // Last, so observers of the announcement see a complete object.
  file->setStatus(root.value(QStringLiteral("status")).toInt());
  return file;
}
