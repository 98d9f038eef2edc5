#pragma once

#include <QByteArray>
#include <QList>

#include "tagmodel/QMKFieldDictionary.h"

namespace TagLib {
class ByteVector;
namespace FLAC {
class File;
}
namespace Ogg {
class XiphComment;
}
}  // namespace TagLib

// The picture list into FLAC picture structures: the picture blocks of a FLAC file and the
// METADATA_BLOCK_PICTURE fields of an Ogg comment, which hold the same structure.
//
// A picture that is still in the list keeps its structure as it is (type, description, MIME
// type, size, colour depth, bytes); when the list holds the same pictures in the same
// order, nothing changes at all. A new picture gets a front-cover structure of JPEG bytes
// (an unchanged JPEG keeps its own). A structure whose picture left the list goes; one the
// reader never showed (no image in it) is no part of the list and stays.
namespace QMKXiphPictures {

// Writes images into the owner. The pictures' original bytes must have been fetched before
// the owner changed (QMKFormatSupport::fetchPictureBytes). stored[i] is the new bytes
// written for images[i], empty where it kept a structure or could not be encoded.
void write(TagLib::FLAC::File *file, const QMKArtworkList &images, QList<QByteArray> *stored);
void write(TagLib::Ogg::XiphComment *comment, const QMKArtworkList &images,
           QList<QByteArray> *stored);

// Whether the reader shows a picture of these bytes.
bool isShown(const TagLib::ByteVector &data);

}  // namespace QMKXiphPictures
