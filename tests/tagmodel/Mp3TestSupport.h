#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "tagmodel/QMKMpegAudioFile.h"

namespace TagLib::ID3v2 {
class Tag;
}

// Helpers of the MP3, ID3 and APE tests.
namespace mp3test {

// A QMKMpegAudioFile for path, read.
std::shared_ptr<QMKMpegAudioFile> readMp3(const QString &path);

QByteArray fileBytes(const QString &path);
QByteArray imageBytes(const QString &name);  // tests/fixtures/images/<name>

// Edits the ID3v2 tag of an MP3 with TagLib alone (creating it) and saves it as ID3v2.4.
void editID3v2(const QString &path, const std::function<void(TagLib::ID3v2::Tag *)> &edit);

// What TagLib alone finds in an MP3.
struct OnDisk {
  bool hasID3v1 = false;
  bool hasID3v2 = false;
  bool hasAPE = false;
  int id3v2Major = 0;
  QStringList apeKeys;
};
OnDisk inspect(const QString &path);

// Hands the file's ID3v2 tag (null when absent) to use.
void withID3v2(const QString &path, const std::function<void(TagLib::ID3v2::Tag *)> &use);

// Text fields of every frame with the identifier, frame by frame.
QList<QStringList> frameFields(const QString &path, const char *frameId);

// The tag-writing settings for one test; the store's values come back afterwards.
class SettingsScope {
 public:
  SettingsScope(bool stripAPE, bool stripV1, qint64 id3Version = 4);
  ~SettingsScope();
};

// Makes writes to a file fail for the life of the object, also when the tests run as
// root (writes are then attempted under an unprivileged user id).
class ReadOnlyScope {
 public:
  explicit ReadOnlyScope(const QString &path);
  ~ReadOnlyScope();

 private:
  QString path_;
  bool droppedRoot_ = false;
};

}  // namespace mp3test
