#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "compnents/Shared/Artwork.h"
#include "platform/QMKError.h"
#include "tagmodel/QMKFieldDictionary.h"

namespace TagLib {
class ByteVectorList;
namespace ID3v2 {
class Tag;
}
class IOStream;
class String;
class StringList;
class ByteVector;
}  // namespace TagLib

class QMKAudioFile;

// Conversions and checks shared by the container classes (MP4, Xiph, APE, RIFF).
namespace QMKFormatSupport {

// The file-system form of a path, for TagLib's FileName.
QByteArray nativePath(const QString &path);

QString fromTag(const TagLib::String &text);
TagLib::String toTagUtf8(const QString &text);
// Native identifiers (atom, field and item names) travel as Latin-1.
TagLib::String toTagLatin1(const QString &name);
QString joined(const TagLib::StringList &values);
QByteArray toBytes(const TagLib::ByteVector &bytes);

// Integer reading of a text as the editor stores numbers: leading white space, an
// optional sign, then digits up to the first non-digit; 0 when there are none.
int intValue(const QString &text);
// Truth reading of a text: after leading white space, a sign and zeros, it starts with
// Y, y, T, t or a digit 1 to 9.
bool boolValue(const QString &text);

// Each picture encoded as JPEG (unchanged JPEG originals pass through). Must run before
// the tags of a file its pictures come from change: a writer runs it right after parsing,
// with that parse as a QMKTagPictureSource::Parsed. False with an error when a picture
// read from disk can no longer be fetched: writing it empty would lose it
// (QMKSaveError::ArtworkUnreadableCode).
bool encodePicturesAsJpeg(const QList<Artwork> &pictures, QList<QByteArray> *out, QMKError *error);

// Takes the original bytes of each picture now (they stay cached in the picture), for a
// writer that keeps the pictures a tag still holds as they are. The same timing and failure
// as encodePicturesAsJpeg.
bool fetchPictureBytes(const QList<Artwork> &pictures, QMKError *error);

// fetchPictureBytes for the file's own picture list; on failure the file is marked
// save-failed.
bool prefetchPictures(QMKAudioFile &file, QMKError *error);

// Whether the file at path passes a container's header check (a TagLib isSupported()).
// TagLib's RIFF classes write into a file of the other family without complaint.
bool fileIsSupported(const QString &path, bool (*isSupported)(TagLib::IOStream *));

// Removes every frame of tag (taking the frame pointers first: the tag's list is shared
// with any copy of it, so removing while walking a copy would walk freed nodes).
void removeAllFrames(TagLib::ID3v2::Tag *tag);

// Picture data of every APIC frame of tag, in tag order.
TagLib::ByteVectorList apicData(const TagLib::ID3v2::Tag *tag);

// After an in-place save of images into APIC frames (apic: all APIC data of the saved tag),
// points each image at the frame that holds its bytes (its original bytes, or the JPEG it
// was written as) in the file at path. container is a QMKTagPictureSource::Container.
void rebindWrittenID3Pictures(QMKArtworkList *images, const TagLib::ByteVectorList &apic,
                              const QString &path, int container);

// After an in-place save that stored images[i] as jpegs[i] (an empty one: not stored), the
// images with each stored one replaced by written(path, jpegs[i], i), the picture that
// fetches it from there.
QMKArtworkList rebindStoredPictures(const QMKArtworkList &images, const QList<QByteArray> &jpegs,
                                    const QString &path,
                                    Artwork (*written)(const QString &, const QByteArray &, int));

// Whether two paths name the same file on disk.
bool isSameFile(const QString &a, const QString &b);

// Marks a failed write: fills the error, sets the save-failed status.
void reportSaveFailure(QMKAudioFile &file, QMKError *error, const QString &domain, int code,
                       const QString &message);

}  // namespace QMKFormatSupport
