#pragma once

#include <QImage>
#include <QString>

// Pictures embedded as their pixels, converted from the PNGs in assets/ at
// build time: decoding a PNG costs more than the rest of putting the picture
// on screen. The file is the width, the height and the QImage format
// (32-bit each, in the machine's order), then the rows of pixels, in
// Format_RGB32, or Format_ARGB32 for a picture with transparency.
QImage loadRawImage(const QString& path);
QByteArray rawImageBytes(const QImage& image);
