/*
 * Tests the command that renders the main window into an image file. parse turns a command line
 * into Options or an error message, requested looks for the flag in a raw argv, and render draws
 * the window with the given files, size and tab. The last test starts the built editor as a child
 * process, so the same path is checked end to end through its exit code, stderr and output file.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "library/VXScreenshotCommand.h"
#include "support/TestSupport.h"

namespace {

// The picture shows something: not one flat colour.
bool hasContent(const QImage &image) {
  // Compares every seventh pixel, across and down, with the top-left one, so a render of one flat
  // colour returns false. Callers check isNull first, so pixel(0,0) always exists.
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); y += 7)
    for (int x = 0; x < image.width(); x += 7)
      if (image.pixel(x, y) != first) return true;
  return false;
}

}  // namespace

TEST(ScreenshotCommand, ReadsItsArguments) {
  // Each case gives the arguments, whether parsing succeeds, and on success the tab, window size
  // and number of file paths expected.
  struct Case {
    QStringList args;
    bool ok;
    int tab;
    QSize size;
    int paths;
  };
  // The first case shows the defaults when neither --tab nor --size is given: tab 1 and 1200x760.
  // Tab 0, a tab that is not a number, a size with one part or with three, a flag with no output
  // file, and arguments without --screenshot are all rejected.
  const QList<Case> cases = {
      {{"--screenshot", "out.png", "a.mp3", "b.flac"}, true, 1, {1200, 760}, 2},
      {{"--screenshot=out.png", "--tab", "3", "--size", "800x600"}, true, 3, {800, 600}, 0},
      {{"--screenshot", "out.png", "--tab", "0"}, false, 0, {}, 0},
      {{"--screenshot", "out.png", "--tab", "x"}, false, 0, {}, 0},
      {{"--screenshot", "out.png", "--size", "800"}, false, 0, {}, 0},
      {{"--screenshot", "out.png", "--size", "800x600x2"}, false, 0, {}, 0},
      {{"--screenshot"}, false, 0, {}, 0},
      {{"--tab", "2"}, false, 0, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(qPrintable(c.args.join(' ')));
    QString error;
    const auto o = VXScreenshotCommand::parse(c.args, &error);
    // A rejection must also fill error, and that message is printed when the outcome is not the
    // one expected.
    ASSERT_EQ(o.has_value(), c.ok) << qPrintable(error);
    if (!c.ok) {
      EXPECT_FALSE(error.isEmpty());
      continue;
    }
    EXPECT_EQ(o->tab, c.tab);
    EXPECT_EQ(o->size, c.size);
    EXPECT_EQ(o->paths.size(), c.paths);
    // Relative names such as a.mp3 must come back as absolute paths.
    for (const QString &p : o->paths) EXPECT_TRUE(QFileInfo(p).isAbsolute());
  }
  // After a lone -- every argument is a file name, so the flag there must not count; the
  // --screenshot=x.png form does count.
  const char *with[] = {"quillmark", "a.mp3", "--screenshot=x.png"};
  const char *without[] = {"quillmark", "a.mp3", "--", "--screenshot"};
  EXPECT_TRUE(VXScreenshotCommand::requested(3, const_cast<char **>(with)));
  EXPECT_FALSE(VXScreenshotCommand::requested(4, const_cast<char **>(without)));
}

TEST(ScreenshotCommand, DrawsTheWindowWithTheFilesAndTheTabAsked) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString song = qmktest::copyFixture("mp3/id3v24.mp3", dir);
  VXScreenshotCommand::Options o;
  o.out = dir.filePath("shot.png");
  o.size = QSize(900, 600);
  o.tab = 2;
  o.paths = {song};
  QString error;
  ASSERT_TRUE(VXScreenshotCommand::render(o, &error)) << qPrintable(error);
  const QImage image(o.out);
  ASSERT_FALSE(image.isNull());
  // Dividing by the device pixel ratio compares logical sizes, because on a high-density screen
  // the saved image has more pixels than the size asked.
  EXPECT_EQ(image.size() / image.devicePixelRatio(), o.size);
  EXPECT_TRUE(hasContent(image));

  // A tab past the last one fails, and the error begins with the flag and the value as the user
  // gave them.
  o.tab = 40;
  EXPECT_FALSE(VXScreenshotCommand::render(o, &error));
  EXPECT_TRUE(error.startsWith("--tab 40")) << qPrintable(error);
}

TEST(ScreenshotCommand, TheEditorRunsItFromTheCommandLine) {
  const QString editor = QStringLiteral(QMK_BINARY_DIR "/app/quillmark");
  // The test is skipped, not failed, when no executable is found in the build tree.
  if (!QFileInfo(editor).isExecutable()) GTEST_SKIP() << "the editor is not built";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString song = qmktest::copyFixture("flac/xiph.flac", dir);
  const QString out = dir.filePath("flac.png");
  QProcess run;
  run.start(editor, {"--screenshot", out, "--size", "1000x700", "--tab", "1", song});
  ASSERT_TRUE(run.waitForFinished(120000));
  EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
  // Here the saved image must have exactly the asked size in pixels, with no device pixel ratio
  // applied.
  EXPECT_EQ(QImage(out).size(), QSize(1000, 700));

  run.start(editor, {"--screenshot", dir.filePath("none.png"), "--tab", "99", song});
  ASSERT_TRUE(run.waitForFinished(120000));
  // A bad tab makes the process exit with status 1, name the flag on stderr and leave no file
  // behind.
  EXPECT_EQ(run.exitCode(), 1);
  EXPECT_TRUE(run.readAllStandardError().contains("--tab 99"));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("none.png")));
}
