#pragma once

#include <QIcon>

// The window icon: the program's PNGs from 16 to 64 px, each read when it is
// first asked for and kept.
QIcon programIcon();
