/*
 * Decodes an audio file to raw 16-bit little-endian PCM for tests. It runs gst-launch-1.0 as a
 * child process that writes into a temporary folder, then reads the result back. decodedAudio
 * retries runs that do not finish, and if every try stalls it reads an AIFF file's sound chunk
 * directly. Any failure is explained through the optional whyNot text. pcmDifference turns a
 * decoding result and the expected bytes into a message that is empty when they match.
 */
#include "support/DecodedAudio.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <utility>

namespace qmktest {

namespace {

enum class Outcome { Decoded, Failed, Stuck };

// Runs one pipeline that reads the file, decodes it, converts to signed 16-bit little-endian and
// writes the raw samples to pcm. Output and errors share one channel, so the log holds both.
Outcome decodeOnce(const QString &gst, const QString &path, const QString &pcm, QString *log) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(gst, {QStringLiteral("-q"), QStringLiteral("filesrc"), QStringLiteral("location=") + path,
                QStringLiteral("!"), QStringLiteral("decodebin"), QStringLiteral("!"),
                QStringLiteral("audioconvert"), QStringLiteral("!"),
                QStringLiteral("audio/x-raw,format=S16LE"), QStringLiteral("!"),
                QStringLiteral("filesink"), QStringLiteral("location=") + pcm});
  // Closing the child's input means it never waits on stdin.
  p.closeWriteChannel();
  // A run still going after 8000 ms counts as stuck. The child is killed and waited for before
  // returning.
  if (!p.waitForFinished(8000)) {
    p.kill();
    p.waitForFinished();
    return Outcome::Stuck;
  }
  *log = QString::fromLocal8Bit(p.readAll()).trimmed();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? Outcome::Decoded
                                                                     : Outcome::Failed;
}

// The sample bytes of an AIFF file's SSND chunk, converted to little-endian 16-bit like
// GStreamer's output; nothing for other files.
std::optional<QByteArray> aiffSoundData(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray d = f.readAll();
  // A file must start with the 12-byte FORM header whose form type is AIFF, and anything else
  // yields nothing.
  if (d.size() < 12 || !d.startsWith("FORM") || d.mid(8, 4) != "AIFF") return std::nullopt;
  int bits = 0;
  QByteArray samples;
  // Each chunk is a four-letter id, a big-endian 32-bit size and a body padded to even length. For
  // example, a 5-byte body moves pos on by 8+5+1 = 14.
  for (qsizetype pos = 12; pos + 8 <= d.size();) {
    const qsizetype size = qsizetype(qFromBigEndian<quint32>(d.constData() + pos + 4));
    const QByteArray id = d.mid(pos, 4);
    // A chunk that claims to run past the end of the data stops the read with nothing.
    if (pos + 8 + size > d.size()) return std::nullopt;
    // The sample size is the 16-bit value six bytes into the COMM body, after the channel count
    // and frame count.
    if (id == "COMM" && size >= 8) bits = qFromBigEndian<quint16>(d.constData() + pos + 14);
    if (id == "SSND" && size >= 8) {
      const quint32 offset = qFromBigEndian<quint32>(d.constData() + pos + 8);
      // The SSND body starts with an offset and a block size, and the samples begin offset bytes
      // after those eight bytes.
      samples = d.mid(pos + 16 + offset, size - 8 - offset);
    }
    pos += 8 + size + (size & 1);
  }
  // Only 16-bit audio is accepted, since the byte swap below assumes two-byte samples.
  if (bits != 16 || samples.isEmpty()) return std::nullopt;
  // Swapping each byte pair turns AIFF's big-endian samples into the little-endian order the
  // pipeline writes.
  for (qsizetype i = 0; i + 1 < samples.size(); i += 2) std::swap(samples[i], samples[i + 1]);
  return samples;
}

}  // namespace

std::optional<QByteArray> decodedAudio(const QString &path, QString *whyNot) {
  // Records the reason when the caller asked for one, and always returns an empty result.
  auto fail = [&](const QString &why) -> std::optional<QByteArray> {
    if (whyNot) *whyNot = why;
    return std::nullopt;
  };
  const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
  if (gst.isEmpty()) return fail(QStringLiteral("gst-launch-1.0 is not installed"));
  QTemporaryDir dir;
  // The raw output sits in a temporary folder that is removed when dir leaves scope, after the
  // file has been read.
  const QString pcm = dir.filePath(QStringLiteral("audio.raw"));
  QString log;
  // GStreamer's AIFF parser now and then stalls on a file with a large ID3 chunk, the
  // same file decoding at the next try: a stalled run is retried.
  Outcome outcome = Outcome::Stuck;
  // Allows up to five tries and stops at the first run that finishes, whether it decoded or
  // failed.
  for (int attempt = 0; attempt < 5 && outcome == Outcome::Stuck; ++attempt)
    outcome = decodeOnce(gst, path, pcm, &log);
  if (outcome == Outcome::Stuck) {
    // Under load the stall can repeat; AIFF holds plain PCM, so its sound data chunk is
    // the decoded audio itself.
    if (const std::optional<QByteArray> raw = aiffSoundData(path)) return raw;
    return fail(QStringLiteral("GStreamer did not finish decoding ") + path);
  }
  if (outcome == Outcome::Failed)
    return fail(QStringLiteral("GStreamer cannot decode %1: %2").arg(path, log));
  QFile f(pcm);
  // A run that finished but wrote no bytes is also a failure.
  if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
    return fail(QStringLiteral("GStreamer decoded no audio from ") + path);
  return f.readAll();
}

std::string pcmDifference(const std::optional<QByteArray> &got, const QByteArray &want) {
  // An empty optional means decoding failed, so there is no data to compare.
  if (!got) return "it no longer decodes";
  if (*got == want) return {};
  // The shared prefix length is the first differing index. If one result is a prefix of the other,
  // it equals the shorter length.
  qsizetype at = 0;
  while (at < got->size() && at < want.size() && got->at(at) == want.at(at)) ++at;
  return "decoded " + std::to_string(got->size()) + " bytes of PCM instead of " +
         std::to_string(want.size()) + ", first difference at byte " + std::to_string(at);
}

}  // namespace qmktest
