/*
 * Shared helpers for the MP3, ID3 and APE tests. readMp3 reads a file through the code under test.
 * editID3v2, inspect, withID3v2 and frameFields open the file with TagLib alone, each through its
 * own local TagLib::MPEG::File that is closed on return, so a tag pointer handed to a callback is
 * only valid inside that callback. SettingsScope writes the shared QMKMp3TagSettings and reloads
 * them when destroyed. ReadOnlyScope makes a file unwritable for its lifetime, switching the
 * effective user id away from root when needed.
 */
#include "Mp3TestSupport.h"

#include <taglib/apetag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/TestSupport.h"
#include "tagmodel/QMKMp3TagSettings.h"

namespace mp3test {

namespace {
QString qs(const TagLib::String &s) {
  return QString::fromStdWString(s.toWString());
}
constexpr uid_t kNobody = 65534;
}  // namespace

std::shared_ptr<QMKMpegAudioFile> readMp3(const QString &path) {
  auto file = std::make_shared<QMKMpegAudioFile>();
  file->setEumFileType(QMKAudioFile::MPEG);
  file->setFilePath(path);
  // Called without an error out-parameter, so a failed read shows only as missing values on the
  // returned object.
  file->dumpMediaAttribInfo();
  return file;
}

QByteArray fileBytes(const QString &path) {
  QFile f(path);
  // An unreadable file gives an empty array, the same as an empty file.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QByteArray imageBytes(const QString &name) {
  return fileBytes(qmktest::fixture(QStringLiteral("images/") + name));
}

void editID3v2(const QString &path, const std::function<void(TagLib::ID3v2::Tag *)> &edit) {
  TagLib::MPEG::File file(QFile::encodeName(path).constData());
  // ID3v2Tag(true) creates the tag when absent, so edit never receives null. The save writes every
  // tag present, strips none, writes ID3v2.4 and does not copy values into other tag types.
  edit(file.ID3v2Tag(true));
  file.save(TagLib::MPEG::File::AllTags, TagLib::File::StripNone, TagLib::ID3v2::v4,
            TagLib::File::DoNotDuplicate);
}

OnDisk inspect(const QString &path) {
  TagLib::MPEG::File file(QFile::encodeName(path).constData());
  OnDisk out;
  out.hasID3v1 = file.hasID3v1Tag();
  out.hasID3v2 = file.hasID3v2Tag();
  out.hasAPE = file.hasAPETag();
  // id3v2Major stays 0 when there is no ID3v2 tag.
  if (out.hasID3v2) out.id3v2Major = int(file.ID3v2Tag()->header()->majorVersion());
  if (out.hasAPE)
    for (const auto &[key, item] : file.APETag()->itemListMap()) out.apeKeys << qs(key);
  return out;
}

void withID3v2(const QString &path, const std::function<void(TagLib::ID3v2::Tag *)> &use) {
  TagLib::MPEG::File file(QFile::encodeName(path).constData());
  // Without the create flag, a file with no ID3v2 tag passes null, so callers must check for it.
  use(file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr);
}

QList<QStringList> frameFields(const QString &path, const char *frameId) {
  QList<QStringList> out;
  withID3v2(path, [&](TagLib::ID3v2::Tag *tag) {
    if (!tag) return;
    for (TagLib::ID3v2::Frame *frame : tag->frameList(frameId)) {
      QStringList fields;
      // Text frames give each field separately; for TXXX this includes the description. Any other
      // frame is reduced to TagLib's single toString rendering.
      if (auto *text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frame))
        for (const TagLib::String &f : text->fieldList()) fields << qs(f);
      else
        fields << qs(frame->toString());
      out << fields;
    }
  });
  return out;
}

// Changes the process-wide settings that the writer reads, for every save until the destructor
// runs.
SettingsScope::SettingsScope(bool stripAPE, bool stripV1, qint64 id3Version) {
  QMKMp3TagSettings &s = QMKMp3TagSettings::sharedSettings();
  s.setStripAPETag(stripAPE);
  s.setStripID3V1Tag(stripV1);
  s.setID3VersionNum(id3Version);
}

SettingsScope::~SettingsScope() {
  // Reload restores the stored settings, not the values that were in effect before this scope.
  QMKMp3TagSettings::sharedSettings().reload();
}

ReadOnlyScope::ReadOnlyScope(const QString &path) : path_(path) {
  QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  if (geteuid() == 0) {
    // Root ignores permission bits: act as an unprivileged user that may still read.
    const QString dir = QFileInfo(path).absolutePath();
    // Others may enter and read the directory but not write in it, so after the switch the file
    // can neither be written nor replaced there.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                   QFile::ExeOther);
    // The switch is recorded only when it succeeded, so the destructor tries to regain root only
    // in that case.
    droppedRoot_ = seteuid(kNobody) == 0;
  }
}

ReadOnlyScope::~ReadOnlyScope() {
  // Aborts when root cannot be regained, since every later test would otherwise run under the
  // wrong user id.
  if (droppedRoot_ && seteuid(0) != 0) std::abort();
  QFile::setPermissions(path_,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

}  // namespace mp3test
