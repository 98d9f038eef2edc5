/*
 * Builds audio-file objects in two ways: from a path on disk, with the class picked by the file's
 * extension, or from an archived class name, with the file type as the fallback. The table from
 * kinds() drives both creation paths. makeByName is the one place that turns a class name into a
 * new object. classNameOf produces names that makeByName accepts, so an object written out by
 * class name can be rebuilt by makeAudioFile.
 */
#include "tagmodel/QMKAudioFileMgr.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "platform/FileNames.h"

#include "tagmodel/QMKAIFFAudioFile.h"
#include "tagmodel/QMKAPEAudioFile.h"
#include "tagmodel/QMKFlacAudioFile.h"
#include "tagmodel/QMKM4AAudioFile.h"
#include "tagmodel/QMKMpegAudioFile.h"
#include "tagmodel/QMKOggAudioFile.h"
#include "tagmodel/QMKReadError.h"
#include "tagmodel/QMKWAVAudioFile.h"
#include "tagmodel/QMKXiphCommentFile.h"

namespace {

// One table row: extensions matched without regard to case, the class name handed to makeByName,
// the type stored on the object, and its display kind.
struct Kind {
  QStringList extensions;
  const char *className;
  int fileType;
  const char *fileKind;
};

// Checked in order; the first row also takes every unknown extension.
const QList<Kind> &kinds() {
  // Built once, on the first call; the row order matters because the search stops at the first
  // match and the MPEG row is the default.
  static const QList<Kind> table = {
      {{"mp3"}, "QMKMpegAudioFile", QMKAudioFile::MPEG, "MPEG File"},
      {{"m4a", "mp4", "m4v"}, "QMKM4AAudioFile", QMKAudioFile::MP4, "QuickTime Audio File"},
      {{"flac"}, "QMKFlacAudioFile", QMKAudioFile::FLAC, "FLAC Audio File"},
      {{"ogg", "oga", "opus"}, "QMKOggAudioFile", QMKAudioFile::Ogg, "Ogg Audio File"},
      {{"ape"}, "QMKAPEAudioFile", QMKAudioFile::APE, "APE Audio File"},
      {{"aiff", "aif"}, "QMKAIFFAudioFile", QMKAudioFile::AIFF, "AIFF Audio File"},
      {{"wav", "avi"}, "QMKWAVAudioFile", QMKAudioFile::WAV, "WAV Audio File"},
  };
  return table;
}

// Returns nullptr for an unknown name. It also knows QMKXiphCommentFile and QMKAudioFile, which no
// table row names, so only names such as those from classNameOf reach them.
QMKAudioFilePtr makeByName(const QString &name) {
  if (name == u"QMKMpegAudioFile") return std::make_shared<QMKMpegAudioFile>();
  if (name == u"QMKM4AAudioFile") return std::make_shared<QMKM4AAudioFile>();
  if (name == u"QMKFlacAudioFile") return std::make_shared<QMKFlacAudioFile>();
  if (name == u"QMKOggAudioFile") return std::make_shared<QMKOggAudioFile>();
  if (name == u"QMKXiphCommentFile") return std::make_shared<QMKXiphCommentFile>();
  if (name == u"QMKAPEAudioFile") return std::make_shared<QMKAPEAudioFile>();
  if (name == u"QMKAIFFAudioFile") return std::make_shared<QMKAIFFAudioFile>();
  if (name == u"QMKWAVAudioFile") return std::make_shared<QMKWAVAudioFile>();
  if (name == u"QMKAudioFile") return std::make_shared<QMKAudioFile>();
  return nullptr;
}

}  // namespace

QMKAudioFilePtr QMKAudioFileMgr::createAudioFileWithPath(const QString &path,
                                                         bool dumpImmediately) {
  // A folder is never an audio file; import expands folders before it gets here. Asked by
  // the name's bytes, which Qt's file classes cannot spell when they are not UTF-8.
  struct stat st;
  // An empty path is refused before stat is called; a missing entry, an unreadable one or a
  // directory all yield nullptr.
  if (path.isEmpty() || ::stat(FileNames::encode(path).constData(), &st) != 0 ||
      S_ISDIR(st.st_mode))
    return nullptr;
  const QFileInfo info(path);

  // suffix() is the text after the last dot, so "a.tar.mp3" gives "mp3" and a name without a dot
  // gives an empty string.
  const QString ext = info.suffix();
  // No match keeps the first row: "song.xyz" or "song" becomes an MPEG file.
  const Kind *chosen = &kinds().first();
  for (const Kind &k : kinds()) {
    if (k.extensions.contains(ext, Qt::CaseInsensitive)) {
      chosen = &k;
      break;
    }
  }
  // Every className in the table is one makeByName knows, so file is never null here.
  QMKAudioFilePtr file = makeByName(QString::fromLatin1(chosen->className));
  // Type, path and kind are set before any read, so dumpMediaAttribInfo sees the path.
  file->setEumFileType(chosen->fileType);
  file->setFilePath(path);
  file->setFileKind(QString::fromLatin1(chosen->fileKind));
  if (dumpImmediately) {
    QMKError error;
    file->dumpMediaAttribInfo(&error);
    // Only a refusal counts as a failed read; a reader's notes (an MP4 file without
    // metadata) describe a file that was read.
    if (error.domain == QMKReadError::Domain) file->setReadError(error);
  }
  return file;
}

// A dynamic_cast also succeeds for a subclass, so any class must be tested before a base it has;
// the fallback names the base class itself.
QString QMKAudioFileMgr::classNameOf(const QMKAudioFile &file) {
  // Most derived classes first.
  if (dynamic_cast<const QMKFlacAudioFile *>(&file)) return QStringLiteral("QMKFlacAudioFile");
  if (dynamic_cast<const QMKOggAudioFile *>(&file)) return QStringLiteral("QMKOggAudioFile");
  if (dynamic_cast<const QMKXiphCommentFile *>(&file)) return QStringLiteral("QMKXiphCommentFile");
  if (dynamic_cast<const QMKMpegAudioFile *>(&file)) return QStringLiteral("QMKMpegAudioFile");
  if (dynamic_cast<const QMKM4AAudioFile *>(&file)) return QStringLiteral("QMKM4AAudioFile");
  if (dynamic_cast<const QMKAPEAudioFile *>(&file)) return QStringLiteral("QMKAPEAudioFile");
  if (dynamic_cast<const QMKAIFFAudioFile *>(&file)) return QStringLiteral("QMKAIFFAudioFile");
  if (dynamic_cast<const QMKWAVAudioFile *>(&file)) return QStringLiteral("QMKWAVAudioFile");
  return QStringLiteral("QMKAudioFile");
}

// Tries the name first, then the first row whose type matches, then the base class. For example,
// "Unknown" with the FLAC type gives a QMKFlacAudioFile. Path, type and kind are left unset.
QMKAudioFilePtr QMKAudioFileMgr::makeAudioFile(const QString &className, int eumFileType) {
  if (QMKAudioFilePtr file = makeByName(className)) return file;
  for (const Kind &k : kinds())
    if (k.fileType == eumFileType) return makeByName(QString::fromLatin1(k.className));
  return std::make_shared<QMKAudioFile>();
}
