#pragma once

#include <QSize>
#include <QStringList>
#include <optional>

// `quillmark --screenshot OUT.png [--tab N] [--size WxH] PATHS...`: the main window, drawn
// off screen with the given files in its library and the first one selected, saved as a
// PNG; then the process ends. Nothing is written but the picture: no question is asked
// (each is answered as cancelled) and no file is saved.
class VXScreenshotCommand {
 public:
  struct Options {
    QString out;
    int tab = 1;  // 1 for the first tab, as Ctrl+1 counts
    QSize size{1200, 760};
    QStringList paths;
  };

  // True when the command line asks for a screenshot.
  static bool requested(int argc, char **argv);
  // The whole command: its own application on the offscreen platform; exit status 0 when
  // the picture was written, 1 otherwise (with the reason on stderr).
  static int main(int argc, char **argv);

  // Arguments after the program name; nullopt with an error for bad ones.
  static std::optional<Options> parse(const QStringList &args, QString *error);
  // Draws the window and writes the picture; needs a running application.
  static bool render(const Options &options, QString *error);
};
