// The real tool killed at random moments of a save: each file is left either byte-identical
// to the original or exactly as a save that ran to its end leaves it, with the same audio.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include "support/DecodedAudio.h"
#include "support/TestSupport.h"

namespace {

QString cliPath() {
  const QString binaryDir = qEnvironmentVariable("QMK_BINARY_DIR");
  if (!binaryDir.isEmpty()) return binaryDir + QStringLiteral("/cli/quillmark-cli");
  return QStringLiteral(QMK_CLI_PATH);
}

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &b) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
}

class Tool {
 public:
  Tool(const QString &picture, const QString &path) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), qmktest::configHome());
    p_.setProcessEnvironment(env);
    p_.start(cliPath(), {QStringLiteral("set"), QStringLiteral("-f"), QStringLiteral("Title=After"),
                         QStringLiteral("--picture"), picture, path});
  }
  bool started() { return p_.waitForStarted(10000); }
  // Exit code, or -1 when it did not end normally.
  int finish() {
    if (!p_.waitForFinished(120000)) p_.kill();
    p_.waitForFinished();
    return p_.exitStatus() == QProcess::NormalExit ? p_.exitCode() : -1;
  }
  void kill() { p_.kill(); }  // SIGKILL
  QString output() { return QString::fromUtf8(p_.readAll()); }

 private:
  QProcess p_;
};

TEST(KilledSave, LeavesEachFileTheOriginalOrTheCompleteSave) {
  if (!QFile::exists(cliPath())) GTEST_SKIP() << "quillmark-cli is not built";
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("BIG.jpg"));
  ASSERT_TRUE(writeBytes(picture, qmktest::noisyJpeg(1000, 5, 50)));

  // About 3 MB of untagged MP3.
  const QByteArray frames = bytesOf(qmktest::fixture(QStringLiteral("mp3/notag.mp3")));
  ASSERT_FALSE(frames.isEmpty());
  const QByteArray original = frames.repeated(2200);

  // What a save that runs to its end makes, and how long it takes once warm.
  const QString whole = dir.filePath(QStringLiteral("whole.mp3"));
  qint64 runMs = 0;
  for (int warm = 0; warm < 3; ++warm) {
    ASSERT_TRUE(writeBytes(whole, original));
    QElapsedTimer timer;
    timer.start();
    Tool reference(picture, whole);
    ASSERT_TRUE(reference.started());
    ASSERT_EQ(reference.finish(), 0) << reference.output().toStdString();
    runMs = warm == 0 ? timer.elapsed() : std::min(runMs, timer.elapsed());
  }
  const QByteArray saved = bytesOf(whole);
  ASSERT_NE(saved, original);
  ASSERT_GT(saved.size(), original.size());

  QString whyNot;
  const std::optional<QByteArray> audio = qmktest::decodedAudio(whole, &whyNot);
  const QString originalPath = dir.filePath(QStringLiteral("original.mp3"));
  ASSERT_TRUE(writeBytes(originalPath, original));
  if (audio)
    EXPECT_EQ(qmktest::pcmDifference(qmktest::decodedAudio(originalPath), *audio), "")
        << "the saved file sounds different";
  else
    std::printf("[   NOTE   ] audio not compared: %s\n", qPrintable(whyNot));

  QRandomGenerator rng(20240613);
  int untouched = 0, complete = 0;
  QString last;
  for (int run = 0; run < 24; ++run) {
    last = dir.filePath(QStringLiteral("k%1.mp3").arg(run));
    ASSERT_TRUE(writeBytes(last, original));
    Tool tool(picture, last);
    ASSERT_TRUE(tool.started());
    // Mostly after the start-up, where the save itself runs.
    QThread::usleep(rng.bounded(quint32(runMs * 300), quint32(runMs * 1000)));
    tool.kill();
    tool.finish();
    const QByteArray now = bytesOf(last);
    if (now == original) {
      ++untouched;
    } else {
      EXPECT_EQ(now.size(), saved.size()) << "run " << run;
      EXPECT_TRUE(now == saved) << "run " << run << ": a half-saved file was left";
      ++complete;
    }
  }
  // The new file has no name until it is put in place: only a kill in the instant between
  // naming it and the rename can leave one (complete) behind.
  const int partial = int(
      QDir(dir.path()).entryList({QStringLiteral(".*.qmk-*")}, QDir::Files | QDir::Hidden).size());
  EXPECT_LE(partial, 1) << "killed saves left their copies beside the file";
  std::printf("[   NOTE   ] a whole save takes %lld ms; %d files untouched, %d complete\n",
              static_cast<long long>(runMs), untouched, complete);

  // Whatever a killed save left beside the file does not stand in the way of the next one.
  ASSERT_TRUE(writeBytes(last, original));
  Tool again(picture, last);
  ASSERT_TRUE(again.started());
  EXPECT_EQ(again.finish(), 0) << again.output().toStdString();
  EXPECT_EQ(bytesOf(last), saved);
}

}  // namespace
