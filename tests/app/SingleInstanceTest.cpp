/*
 * Checks, over D-Bus, that a second editor launch hands its arguments to the running instance, and
 * that revealing a file asks the desktop file manager to show it, without touching the user's
 * desktop session. The first test reruns this same test binary under dbus-run-session. It sets a
 * marker variable and a gtest filter naming the other two tests, then reads the child's output to
 * confirm both passed. Those two tests skip unless the marker is set, so they only run inside that
 * child, on its private session bus. One registers a VXSingleInstance and starts the real editor
 * binary. The other exports a fake file manager and checks what SystemDesktop sends it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/VXSingleInstance.h"
#include "platform/widgets/SystemDesktop.h"
#include "support/TestSupport.h"

namespace {
// Marker that is set only in the environment the first test builds for its child; its presence
// decides which half of this suite runs.
constexpr char kChildVariable[] = "QMK_DBUS_TEST_CHILD";

// Stands in for the desktop's file manager on the private bus.
class FakeFileManager : public QDBusVirtualObject {
 public:
  // URIs from every ShowItems call, appended across calls; the reveal test polls until this is
  // non-empty.
  QStringList shown;
  QString introspect(const QString &) const override { return {}; }
  bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
    // Returning false leaves any other member unhandled by this object.
    if (message.member() != QLatin1String("ShowItems")) return false;
    // The first argument is the URI list; a missing argument gives an empty QVariant and so adds
    // nothing.
    shown += message.arguments().value(0).toStringList();
    // An empty reply is sent so a caller that waits for an answer gets one.
    connection.send(message.createReply());
    return true;
  }
};
}  // namespace

// Runs the test below again inside a private session bus, so no desktop session is touched.
TEST(SingleInstance, RunsOnAPrivateSessionBus) {
  // Skipping in the child keeps this test from launching yet another child.
  if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "the child runs the bus part";
  const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
  if (runner.isEmpty()) GTEST_SKIP() << "needs dbus-run-session";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  // Merged channels put stderr and stdout into one stream, read whole for the failure message and
  // the pass count.
  child.setProcessChannelMode(QProcess::MergedChannels);
  // "--" ends the runner's own options; what follows is this executable, filtered to the two bus
  // tests.
  child.start(runner, {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                       QStringLiteral("--gtest_filter=SingleInstance.SecondLaunchHandsOver:"
                                      "SingleInstance.RevealAsksTheFileManager")});
  ASSERT_TRUE(child.waitForStarted(5000));
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // Exit code 0 alone would also hold if both tests skipped or the filter matched nothing, so the
  // summary must report exactly two passes.
  EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << output.toStdString();
}

TEST(SingleInstance, SecondLaunchHandsOver) {
  if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs on its private bus";
  VXSingleInstance first;
  // Registration must succeed first, so the second process finds an owner of the service to hand
  // over to.
  ASSERT_TRUE(first.registerService());
  // The spy is attached before the second process starts, so an early signal is not lost.
  QSignalSpy opened(&first, &VXSingleInstance::openRequested);

  // A second editor, started elsewhere with a relative path and an address: it hands both
  // over and ends without a window.
  QTemporaryDir dir;
  const QString song = qmktest::copyFixture(QStringLiteral("mp3/notag.mp3"), dir, "song.mp3");
  QProcess second;
  // The relative "song.mp3" only resolves inside this folder; the expected list holds the full
  // path copyFixture returned, so the path is resolved before the hand-over.
  second.setWorkingDirectory(dir.path());
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  second.start(QStringLiteral(QMK_BINARY_DIR "/app/quillmark"),
               {QStringLiteral("song.mp3"), QStringLiteral("quillmark://open?path=/x.mp3")});
  ASSERT_TRUE(second.waitForStarted(5000));
  ASSERT_TRUE(qmktest::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  // Both arguments arrive in one signal, in command-line order, with the URL passed through
  // unchanged.
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.first().first().toStringList(),
            (QStringList{song, QStringLiteral("quillmark://open?path=/x.mp3")}));
}

TEST(SingleInstance, RevealAsksTheFileManager) {
  if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs on its private bus";
  QDBusConnection bus = QDBusConnection::sessionBus();
  FakeFileManager manager;
  // Claiming this well-known name is only possible here because the bus belongs to the child
  // alone.
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));
  ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager));
  QTemporaryDir dir;
  // The space in "a b.mp3" must be percent-encoded in the URI; the expected value is built with
  // QUrl::fromLocalFile, so the two encodings must match.
  const QString song = qmktest::copyFixture(QStringLiteral("mp3/notag.mp3"), dir, "a b.mp3");
  SystemDesktop desktop;
  EXPECT_TRUE(desktop.revealFile(song));
  // The call reaches the fake asynchronously, so the test waits for it before comparing.
  ASSERT_TRUE(qmktest::waitUntil([&] { return !manager.shown.isEmpty(); }));
  EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(song).toString()});
}
