// Reading and writing values with accented letters leaves stderr empty at the default
// logging rules, and stdout holds only the command's result.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "support/TestSupport.h"

namespace {

// exitCode stays -1 after a timeout or an abnormal exit.
struct CliOutput {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

// Removing QT_LOGGING_RULES runs the tool at its default logging rules, whatever the test
// environment sets, so the stderr check below means something.
CliOutput quillmarkCli(const QStringList &args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), qmktest::configHome());
  env.remove(QStringLiteral("QT_LOGGING_RULES"));
  p.setProcessEnvironment(env);
  const QString binaryDir = qEnvironmentVariable("QMK_BINARY_DIR");
  p.start(binaryDir.isEmpty() ? QStringLiteral(QMK_CLI_PATH)
                              : binaryDir + QStringLiteral("/cli/quillmark-cli"),
          args);
  CliOutput r;
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

}  // namespace

TEST(CliConsole, AccentedValuesPrintNothingOnStderr) {
  QTemporaryDir dir;
  // Mixes letters such as è, û, Æ, ø and ß in one value, so non-ASCII text is written to every tag
  // format.
  const QString accented = QString::fromUtf16(u"Cr\u00E8me br\u00FBl\u00E9e \u00C6r\u00F8 \u00DF");
  QStringList files;
  // Nine formats, among them an MP3 with legacy Latin-1 tags, are set and dumped in one run each.
  for (const char *fixture :
       {"mp3/id3v24.mp3", "mp3/legacy-latin1.mp3", "flac/xiph.flac", "m4a/items.m4a",
        "ogg/vorbis.ogg", "ogg/opus.ogg", "ape/tagged.ape", "wav/info.wav", "aiff/id3.aiff"})
    files << qmktest::copyFixture(QString::fromLatin1(fixture), dir);

  const CliOutput set = quillmarkCli(QStringList{"set", "-f", "Title=" + accented, "-f",
                                                 "Artist=" + accented, "-c", "MINE=" + accented} +
                                     files);
  // stderr must be exactly empty, not just free of errors; stdout is printed when the check fails.
  EXPECT_EQ(set.err, QByteArray()) << set.out.toStdString();

  const CliOutput dump = quillmarkCli(QStringList{"dump"} + files);
  EXPECT_EQ(dump.err, QByteArray());
  QJsonParseError error;
  const QJsonArray all = QJsonDocument::fromJson(dump.out, &error).array();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << dump.out.toStdString();
  // The dump is one JSON array with an entry per file, in argument order; the title round trip is
  // checked on the first file only.
  ASSERT_EQ(all.size(), files.size());
  EXPECT_EQ(all.at(0).toObject()["fields"].toObject()["Title"].toString(), accented);
}
