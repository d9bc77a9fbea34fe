#pragma once

#include <QImage>

// The program's artwork, drawn on a 256-unit grid so that every size comes
// from the same geometry; assets/icons/*.svg repeat these coordinates by hand.
namespace artwork {

QImage programIcon(int size);
QImage settingsFileIcon(int size);
QImage banner(); // 498 x 48, the strip under the notebook

} // namespace artwork
