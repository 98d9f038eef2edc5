/*
 * Implements the helpers the container-format tests share. They read a file through the factory
 * and turn TagLib Xiph comments and FLAC pictures into text that tests can compare. They also load
 * fixture images and run outside command-line tools through runTool. The check helpers report
 * failures to the running gtest test, and they return a skip reason or nullopt when a tool is
 * absent. ReadOnlyFile removes write permission for its lifetime, and as root it also sets the
 * immutable attribute; its destructor undoes both.
 */
#include "FormatTestSupport.h"

#include <gtest/gtest.h>
#include <taglib/flacpicture.h>
#include <taglib/xiphcomment.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "support/TestSupport.h"
#include "tagmodel/QMKAudioFileMgr.h"
#include "tagmodel/QMKSafeSave.h"

namespace fmttest {

QMKAudioFilePtr read(const QString &path) {
  return QMKAudioFileMgr::createAudioFileWithPath(path, true);
}

QMap<QString, QStringList> xiphFields(const TagLib::Ogg::XiphComment *comment) {
  QMap<QString, QStringList> out;
  if (!comment) return out;
  for (const auto &[name, values] : comment->fieldListMap()) {
    // Names and values go through to8Bit(true), which gives UTF-8. operator[] creates the entry,
    // so a field with no values still appears with an empty list.
    QStringList &list = out[QString::fromStdString(name.to8Bit(true))];
    for (const TagLib::String &v : values) list.append(QString::fromStdString(v.to8Bit(true)));
  }
  return out;
}

QStringList pictureStructures(const TagLib::List<TagLib::FLAC::Picture *> &pictures) {
  QStringList out;
  for (const TagLib::FLAC::Picture *p : pictures) {
    // The data is copied so that both its length and its Base64 form go into the text. For
    // example, 3 bytes give "3 bytes" followed by 4 Base64 characters.
    const QByteArray bytes(p->data().data(), qsizetype(p->data().size()));
    out.append(QStringLiteral("type %1, %2, \"%3\", %4x%5x%6/%7, %8 bytes %9")
                   .arg(int(p->type()))
                   .arg(QString::fromStdString(p->mimeType().to8Bit(true)),
                        QString::fromStdString(p->description().to8Bit(true)))
                   .arg(p->width())
                   .arg(p->height())
                   .arg(p->colorDepth())
                   .arg(p->numColors())
                   .arg(bytes.size())
                   .arg(QString::fromLatin1(bytes.toBase64())));
  }
  return out;
}

QByteArray imageBytes(const QString &name) {
  QFile f(qmktest::fixture(QStringLiteral("images/") + name));
  // A fixture that cannot be opened yields an empty array, which surfaces later in the test.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Artwork image(const QString &name) {
  return Artwork::fromData(imageBytes(name));
}

ToolResult runTool(const QString &program, const QStringList &args, QByteArray *out) {
  const QString exe = QStandardPaths::findExecutable(program);
  // Missing covers a program that is not found on PATH as well as one that fails to start within
  // 10 seconds.
  if (exe.isEmpty()) return ToolResult::Missing;
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(exe, args);
  if (!p.waitForStarted(10000)) return ToolResult::Missing;
  // Closing stdin stops a tool that reads input from waiting forever.
  p.closeWriteChannel();
  // After 60 seconds the process is killed and reaped, counted as Failed, and out is left
  // untouched.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return ToolResult::Failed;
  }
  if (out) *out = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? ToolResult::Passed
                                                                     : ToolResult::Failed;
}

namespace {

ToolResult gst(const QString &path, const char *element) {
  return runTool(QStringLiteral("gst-launch-1.0"),
                 {QStringLiteral("-q"), QStringLiteral("filesrc"),
                  QStringLiteral("location=") + path, QStringLiteral("!"),
                  QString::fromLatin1(element), QStringLiteral("!"), QStringLiteral("fakesink")});
}

}  // namespace

std::optional<QString> checkStillDecodes(const QString &original, const QString &saved) {
  // Each element is tried in order, and the first one the original passes is the only one checked
  // against the saved file. So an original that fails decodebin but passes parsebin is held only
  // to parsing.
  for (const char *element : {"decodebin", "parsebin"}) {
    const ToolResult before = gst(original, element);
    // A missing gst-launch-1.0 shows up on the first call, so the helper skips at once.
    if (before == ToolResult::Missing) return QStringLiteral("gst-launch-1.0 is not installed");
    if (before != ToolResult::Passed) continue;
    EXPECT_EQ(gst(saved, element), ToolResult::Passed)
        << "GStreamer " << element << " no longer reads " << saved.toStdString();
    return std::nullopt;
  }
  return QStringLiteral("GStreamer cannot read the original ") + original;
}

std::optional<QString> checkFlacTest(const QString &path) {
  const ToolResult r =
      runTool(QStringLiteral("flac"), {QStringLiteral("-t"), QStringLiteral("-s"), path});
  if (r == ToolResult::Missing) return QStringLiteral("flac is not installed");
  EXPECT_EQ(r, ToolResult::Passed) << "flac -t fails on " << path.toStdString();
  return std::nullopt;
}

std::optional<QMap<QString, QStringList>> metaflacTags(const QString &path) {
  QByteArray out;
  const ToolResult r =
      runTool(QStringLiteral("metaflac"), {QStringLiteral("--export-tags-to=-"), path}, &out);
  if (r == ToolResult::Missing) return std::nullopt;
  EXPECT_EQ(r, ToolResult::Passed) << "metaflac cannot read " << path.toStdString();
  QMap<QString, QStringList> tags;
  for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // eq > 0 drops lines without '=' and lines with an empty name. Only the name is upper-cased,
    // so "title=A=B" gives TITLE -> "A=B".
    if (eq > 0) tags[line.left(eq).toUpper()].append(line.mid(eq + 1));
  }
  return tags;
}

void expectRefusedWrite(const QMKError &error) {
  EXPECT_EQ(error.domain, QMKSafeSave::ErrorDomain);
  // Either refusal code passes, and the code is printed on failure.
  EXPECT_TRUE(error.code == QMKSafeSave::NotWritable || error.code == QMKSafeSave::WriteFailed)
      << error.code;
  EXPECT_FALSE(error.message.isEmpty());
}

QMKArtworkList pictures(const QMKAudioFile &file) {
  const QMKArtworkList *list = file.dicReadInfo().artworkList(QMKField::AlbumImg);
  // Returns a copy of the list, so the result outlives file.
  return list ? *list : QMKArtworkList();
}

}  // namespace fmttest

#include <unistd.h>

namespace fmttest {

ReadOnlyFile::ReadOnlyFile(const QString &path) : path_(path) {
  QFile::setPermissions(path_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  // Only root gets the immutable attribute, since mode bits alone do not stop root from writing.
  // immutable_ records whether chattr succeeded, so the destructor clears only what was set.
  if (::geteuid() == 0)
    immutable_ =
        runTool(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == ToolResult::Passed;
}

ReadOnlyFile::~ReadOnlyFile() {
  if (immutable_) runTool(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
  // Permissions are reset to 0644 whatever mode the file had before.
  QFile::setPermissions(path_,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

bool ReadOnlyFile::refusesWrites() const {
  QFile f(path_);
  // A read-write open is the probe, so it reflects both mode bits and the immutable attribute.
  return !f.open(QIODevice::ReadWrite);
}

}  // namespace fmttest
