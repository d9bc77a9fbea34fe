#pragma once

#include <QImage>

#include "switchbank.h"

// The switch-bank picture: sixteen banks of eight DIP switches, one bank
// per select position. The stored picture has empty slots; paintBanks draws
// the levers into it.

// The stored picture, 470 x 275, as QImage::Format_RGB32.
QImage loadSwitchPicture();

// Draws every lever of `switches` into `image` (the stored picture or a copy
// of it), redrawing every slot first, so the result depends on the two banks
// only. A lever that differs from `shown` is filled dark red, and a bank
// holding one gets a dark red outline three pixels wide. Only slot, lever
// and outline pixels (and the two rows of panel around each outline) are
// touched.
void paintBanks(QImage& image, const SwitchBank& switches, const SwitchBank& shown);
