#include "support/DecodedAudio.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace qmktest {

namespace {

enum class Outcome { Decoded, Failed, Stuck };

Outcome decodeOnce(const QString &gst, const QString &path, const QString &pcm, QString *log) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(gst, {QStringLiteral("-q"), QStringLiteral("filesrc"), QStringLiteral("location=") + path,
                QStringLiteral("!"), QStringLiteral("decodebin"), QStringLiteral("!"),
                QStringLiteral("audioconvert"), QStringLiteral("!"),
                QStringLiteral("audio/x-raw,format=S16LE"), QStringLiteral("!"),
                QStringLiteral("filesink"), QStringLiteral("location=") + pcm});
  p.closeWriteChannel();
  if (!p.waitForFinished(20000)) {
    p.kill();
    p.waitForFinished();
    return Outcome::Stuck;
  }
  *log = QString::fromLocal8Bit(p.readAll()).trimmed();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? Outcome::Decoded
                                                                     : Outcome::Failed;
}

}  // namespace

std::optional<QByteArray> decodedAudio(const QString &path, QString *whyNot) {
  auto fail = [&](const QString &why) -> std::optional<QByteArray> {
    if (whyNot) *whyNot = why;
    return std::nullopt;
  };
  const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
  if (gst.isEmpty()) return fail(QStringLiteral("gst-launch-1.0 is not installed"));
  QTemporaryDir dir;
  const QString pcm = dir.filePath(QStringLiteral("audio.raw"));
  QString log;
  // GStreamer's AIFF parser now and then stalls on a file with a large ID3 chunk, the
  // same file decoding at the next try: a stalled run is retried.
  Outcome outcome = Outcome::Stuck;
  for (int attempt = 0; attempt < 3 && outcome == Outcome::Stuck; ++attempt)
    outcome = decodeOnce(gst, path, pcm, &log);
  if (outcome == Outcome::Stuck)
    return fail(QStringLiteral("GStreamer did not finish decoding ") + path);
  if (outcome == Outcome::Failed)
    return fail(QStringLiteral("GStreamer cannot decode %1: %2").arg(path, log));
  QFile f(pcm);
  if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
    return fail(QStringLiteral("GStreamer decoded no audio from ") + path);
  return f.readAll();
}

std::string pcmDifference(const std::optional<QByteArray> &got, const QByteArray &want) {
  if (!got) return "it no longer decodes";
  if (*got == want) return {};
  qsizetype at = 0;
  while (at < got->size() && at < want.size() && got->at(at) == want.at(at)) ++at;
  return "decoded " + std::to_string(got->size()) + " bytes of PCM instead of " +
         std::to_string(want.size()) + ", first difference at byte " + std::to_string(at);
}

}  // namespace qmktest
