#pragma once

#include <QIcon>

// The status lights of the library's first column, drawn once on first use.
class VXStatusImages {
 public:
  // The light for a file's status (0 unchanged, 1 modified, 2 missing, 3 save failed);
  // `playing` gives the variant shown while the mini player plays that file. An unknown
  // status gives no image, or the green variant while playing.
  static QIcon imageForStatus(int status, bool playing);
  // Application images by name: "greenCurrentState", "redCurrentState",
  // "yelloCurrentState", "grayCurrentState", "lib_sort_asend", "lib_sort_desend",
  // "lib_add_column", "search".
  static QIcon named(const QString &name);
};
