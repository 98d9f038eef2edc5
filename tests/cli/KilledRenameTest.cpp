// The real tool killed at random moments of a rename: each file exists under its old or
// its new name with exactly its bytes. Inside one file system it is never under both;
// across file systems a kill between the claim of the new name and the removal of the old
// one leaves both, each whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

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

}  // namespace

TEST(KilledRename, EachFileKeepsItsOldOrItsNewNameWithItsBytes) {
  if (!QFile::exists(cliPath())) GTEST_SKIP() << "quillmark-cli is not built";
  const QByteArray audio = bytesOf(qmktest::fixture(QStringLiteral("mp3/notag.mp3")));
  ASSERT_FALSE(audio.isEmpty());
  constexpr int kFiles = 60;
  QRandomGenerator random(7);
  int killedMidway = 0;
  for (int round = 0; round < 8; ++round) {
    QTemporaryDir dir;
    QStringList paths;
    QList<QByteArray> contents;
    for (int i = 0; i < kFiles; ++i) {
      // Each file distinct, so a file found under a name can be told from the others.
      const QByteArray bytes = audio + QByteArray::number(i);
      const QString path = dir.filePath(QStringLiteral("f%1.mp3").arg(i));
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
      paths << path;
      contents << bytes;
    }
    // The file name token makes every name new. Odd rounds move the files to another file
    // system (/dev/shm) when there is one, so they are copied.
    QStringList args{"rename", "--pattern", "New-,token_Filename"};
    QTemporaryDir shm(QStringLiteral("/dev/shm/qm-killed-XXXXXX"));
    const bool across = round % 2 && shm.isValid();
    const QString out = across ? shm.path() : dir.path();
    if (across) args << "--out" << out;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", qmktest::configHome());
    p.setProcessEnvironment(env);
    p.start(cliPath(), args + paths);
    ASSERT_TRUE(p.waitForStarted(10000));
    QThread::msleep(random.bounded(5, 60));
    p.kill();
    p.waitForFinished();

    int moved = 0;
    for (int i = 0; i < kFiles; ++i) {
      const QString name = QStringLiteral("New-f%1.mp3").arg(i);
      const QString renamed = out + "/" + name;
      const bool atOld = QFile::exists(paths[i]);
      const bool atNew = QFile::exists(renamed);
      if (across) {
        EXPECT_TRUE(atOld || atNew) << "file " << i << " round " << round;
      } else {
        EXPECT_NE(atOld, atNew) << "file " << i << " round " << round;
      }
      if (atOld) {
        EXPECT_EQ(bytesOf(paths[i]), contents[i]) << "file " << i;
      }
      if (atNew) {
        EXPECT_EQ(bytesOf(renamed), contents[i]) << "file " << i;
      }
      moved += atNew;
    }
    if (moved > 0 && moved < kFiles) ++killedMidway;
  }
  // The kills are meant to land inside runs; say so when none did on this machine.
  if (killedMidway == 0) std::cerr << "note: no kill landed in the middle of a run\n";
}
