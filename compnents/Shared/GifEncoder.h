#pragma once

#include <QByteArray>
#include <QImage>

// Qt reads GIF but cannot write it: single-frame GIF89a output through giflib.
// Colours are reduced to one 256-entry palette; pixels under half opacity become
// transparent. Empty for a null image.
QByteArray encodeGif(const QImage &image);
