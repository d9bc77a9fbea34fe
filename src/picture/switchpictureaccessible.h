#pragma once

#include "switchgeometry.h"

// Screen readers see the switch picture as a group of one check box per
// switch (16 banks of 8), each named by the picture's describer and with a
// toggle action that flips it as a click would.
void installSwitchPictureAccessibility();

// The child index of a switch: bank by bank, switch 1 first.
constexpr int switchChildIndex(int position, int switchNumber)
{
    return position * SwitchGeometry::kSwitchesPerBank + switchNumber - 1;
}
