#pragma once

#include <QString>

#include "tagmodel/QMKAudioFile.h"

class VXLibraryViewController;

// What the library tells its owner, the main window controller.
class VXLibraryViewControllerDelegate {
 public:
  virtual ~VXLibraryViewControllerDelegate() = default;

  // The selection changed; file is the selected file or null.
  virtual void library(VXLibraryViewController *library, const QMKAudioFilePtr &file) = 0;
  virtual void libraryContentDidChanged(VXLibraryViewController *library) = 0;

  virtual void showFileInfo() {}
  virtual void playCurrentFile() {}
  virtual void searchFromMusicBrainz() {}
  virtual void downloadLyricForCurrent() {}
  virtual void downloadLyricsForAll() {}
  virtual void getHelpDown() {}
  virtual void postBottomNotification(const QString &text) = 0;
};
