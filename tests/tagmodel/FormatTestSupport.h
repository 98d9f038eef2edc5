#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace TagLib {
template <class T>
class List;
namespace FLAC {
class Picture;
}
namespace Ogg {
class XiphComment;
}
}  // namespace TagLib

#include "compnents/Shared/Artwork.h"
#include "tagmodel/QMKAudioFile.h"

// Helpers of the container-format tests (MP4, FLAC, Ogg, APE, WAV, AIFF).
namespace fmttest {

// The object the factory makes for path, read.
QMKAudioFilePtr read(const QString &path);

// A picture of tests/fixtures/images, as loaded from its bytes.
Artwork image(const QString &name);
QByteArray imageBytes(const QString &name);

// Outcome of an outside tool.
enum class ToolResult { Missing, Passed, Failed };
ToolResult runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr);

// Checks that saved still decodes as its original does, with GStreamer (full decode when
// the original decodes, else parse only). A reason to skip when no installed tool can
// read the original; failures are reported to the running test.
std::optional<QString> checkStillDecodes(const QString &original, const QString &saved);

// `flac -t` on path: a reason to skip when flac is missing; failures reported.
std::optional<QString> checkFlacTest(const QString &path);

// The Vorbis comment of a FLAC file as metaflac exports it (NAME -> values); nullopt when
// metaflac is missing. Failures are reported.
std::optional<QMap<QString, QStringList>> metaflacTags(const QString &path);

// Expects the error of a save that the file refused (read-only): reported by the safe
// save path, with a message for the user.
void expectRefusedWrite(const QMKError &error);

// Every field of a Xiph comment, name -> values in order (pictures are apart); empty for
// null.
QMap<QString, QStringList> xiphFields(const TagLib::Ogg::XiphComment *comment);

// Every attribute and the bytes of each FLAC picture structure, one text each, in order.
QStringList pictureStructures(const TagLib::List<TagLib::FLAC::Picture *> &pictures);

// Values of the picture list of file under "AlbumImg" (empty when absent).
QMKArtworkList pictures(const QMKAudioFile &file);

}  // namespace fmttest

namespace fmttest {

// Makes a file refuse writes for the life of the object, also for root (through the
// immutable attribute); restores it afterwards.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const QString &path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile &) = delete;
  ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;
  // Whether writes to the file are now refused (else the test should skip).
  bool refusesWrites() const;

 private:
  QString path_;
  bool immutable_ = false;
};

}  // namespace fmttest
