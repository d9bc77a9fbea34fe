#pragma once

#include <QImage>
#include <QString>

// Pictures embedded as their 32-bit pixels, converted from the PNGs in
// assets/ at build time: decoding a PNG costs more than the rest of putting
// the picture on screen. The file is the width and the height (32-bit, in
// the machine's order), then the rows of Format_RGB32 pixels.
QImage LoadRawImage(const QString& path);
QByteArray RawImageBytes(const QImage& image);
