#pragma once

#include <QString>

// The addresses of a release's first picture in the cover-art archive; each may be empty.
struct VXMBCoverArtItem {
  QString largeImageUrl;   // full size
  QString largeThumbnail;  // 500 pixels
  QString smallThumbnail;  // 250 pixels
};
