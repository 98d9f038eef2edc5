/*
 * Runs the screenshot command. requested scans the raw argv before any application exists; main
 * then forces the offscreen platform, builds the application and passes the parsed options to
 * render. render swaps in a scripted prompter and a recording desktop for its whole run. It builds
 * the main window, imports the paths and waits for that import, selects the first row and switches
 * tab. It then lets queued work settle and grabs the window into a PNG. The previous desktop is
 * put back only after the window's block ends, so the window is destroyed while the recording
 * desktop is still installed.
 */
#include "library/VXScreenshotCommand.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <cstdio>
#include <cstring>

#include "compnents/Shared/GlobalFun.h"
#include "library/MainWndController.h"
#include "library/VXLibraryViewController.h"
#include "platform/Desktop.h"
#include "platform/RecordingDesktop.h"
#include "platform/ScopedPrompter.h"
#include "platform/ScriptedPrompter.h"

namespace {

// Matched as a prefix without its terminating null, so both "--screenshot" and
// "--screenshot=out.png" count; sizeof includes the null, hence the "- 1" below.
const char kOption[] = "--screenshot";

// Lets queued work run for a while (lazy pictures, layouts, status lines).
void settle(int ms) {
  QDeadlineTimer deadline(ms);
  // Runs until the deadline, not until the queue is empty: each pass processes events for at most
  // 20 ms and then delivers posted ones, so work posted by other work still runs within the time
  // given.
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents();
  }
}

void addOptions(QCommandLineParser &parser) {
  parser.addOption({QStringLiteral("screenshot"),
                    QStringLiteral("Draw the main window off screen into <file> (PNG) and exit."),
                    QStringLiteral("file")});
  // The defaults "1" and "1200x760" are what parse validates when a flag is absent.
  parser.addOption({QStringLiteral("tab"),
                    QStringLiteral("Tab of the editing area to show, counted from 1."),
                    QStringLiteral("n"), QStringLiteral("1")});
  parser.addOption({QStringLiteral("size"), QStringLiteral("Window size, such as 1200x760."),
                    QStringLiteral("WxH"), QStringLiteral("1200x760")});
  parser.addPositionalArgument(QStringLiteral("paths"),
                               QStringLiteral("Audio files or folders to show."),
                               QStringLiteral("[paths...]"));
}

}  // namespace

bool VXScreenshotCommand::requested(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    // A bare "--" ends the scan, so a later argument spelled like the option does not trigger the
    // command.
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strncmp(argv[i], kOption, sizeof kOption - 1) == 0 &&
        (argv[i][sizeof kOption - 1] == '\0' || argv[i][sizeof kOption - 1] == '='))
      return true;
  }
  return false;
}

std::optional<VXScreenshotCommand::Options> VXScreenshotCommand::parse(const QStringList &args,
                                                                       QString *error) {
  QCommandLineParser parser;
  addOptions(parser);
  // QCommandLineParser takes the first entry as the program name, and args already excludes it, so
  // one is put back in front.
  if (!parser.parse(QStringList{QStringLiteral("quillmark")} + args)) {
    if (error) *error = parser.errorText();
    return std::nullopt;
  }
  Options o;
  o.out = parser.value(QStringLiteral("screenshot"));
  // An empty value such as "--screenshot=" gets past the parser and is refused here.
  if (o.out.isEmpty()) {
    if (error) *error = QStringLiteral("--screenshot needs the file to write");
    return std::nullopt;
  }
  bool ok = false;
  o.tab = parser.value(QStringLiteral("tab")).toInt(&ok);
  // Non-digits fail toInt, and 0 or a negative number is refused because tabs count from 1; the
  // upper bound is checked in render against the real tab count.
  if (!ok || o.tab < 1) {
    if (error) *error = QStringLiteral("--tab takes a tab number from 1");
    return std::nullopt;
  }
  // Two to five digits on each side: "1200x760" gives QSize(1200, 760), while "1x1" or "800*600"
  // is refused.
  static const QRegularExpression sizeForm(QStringLiteral("^([0-9]{2,5})x([0-9]{2,5})$"));
  const QRegularExpressionMatch m = sizeForm.match(parser.value(QStringLiteral("size")));
  if (!m.hasMatch()) {
    if (error) *error = QStringLiteral("--size takes WIDTHxHEIGHT, such as 1200x760");
    return std::nullopt;
  }
  o.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
  for (const QString &p : parser.positionalArguments())
    o.paths << QDir::cleanPath(QDir::current().absoluteFilePath(p));
  return o;
}

bool VXScreenshotCommand::render(const Options &options, QString *error) {
  // Questions are answered as cancelled; the desktop is never asked to open anything.
  ScriptedPrompter prompter;
  ScopedPrompter scopedPrompter(&prompter);
  RecordingDesktop desktop;
  // setShared hands back the desktop it replaces, which is restored after the window is gone.
  Desktop *previousDesktop = Desktop::setShared(&desktop);
  bool ok = false;
  {
    MainWndController window;
    window.resize(options.size);
    window.show();
    if (!options.paths.isEmpty()) {
      window.loadMediasWithPaths(options.paths, -1);
      // The import is waited on for at most two minutes; after that the picture shows whatever has
      // loaded by then.
      const QDeadlineTimer deadline(120000);
      while (window.libViewCtl()->isImporting() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      // The first row is selected only when the import produced rows; an empty list leaves nothing
      // selected.
      if (!window.libViewCtl()->filteredItems().isEmpty()) window.libViewCtl()->selectRows({0});
    }
    const int tabs = window.editingArea()->count();
    // With three tabs, "--tab 4" ends here with an error and no file is written, while "--tab 3"
    // selects index 2.
    if (options.tab > tabs) {
      if (error)
        *error = QStringLiteral("--tab %1: the window has %2 tabs").arg(options.tab).arg(tabs);
    } else {
      window.setSelectedTabItemIndex(options.tab - 1);
      settle(400);
      const QPixmap picture = window.grab();
      // ok stays false unless the PNG was written, so a tab number that is too high also makes
      // render return false.
      ok = picture.save(options.out, "PNG");
      if (!ok && error) *error = QStringLiteral("cannot write %1").arg(options.out);
    }
  }
  Desktop::setShared(previousDesktop);
  return ok;
}

int VXScreenshotCommand::main(int argc, char **argv) {
  // Off screen whatever display there is, so the picture does not depend on it.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Constructed only after QT_QPA_PLATFORM is set, because the platform plugin is chosen during
  // construction.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuillMark"));
  QApplication::setApplicationDisplayName(GlobalFun::getProductName());
  QString error;
  // mid(1) drops the program name, which parse puts back itself.
  const std::optional<Options> options = parse(QApplication::arguments().mid(1), &error);
  // render runs only with valid options; either failure leaves its reason in error for the single
  // stderr line.
  if (!options || !render(*options, &error)) {
    std::fprintf(stderr, "quillmark: %s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
