#pragma once

#include "configuration.h"

// The record as the settings pages give it back after showing it: what
// copying it into the controls and reading them back leaves, and so what the
// window holds after opening a file once a page change, a save or a print has
// read the pages. An index outside its list shows no selection and reads back
// as -1; a Boolean byte reads back as 0 or 1; the units are written Kilo
// first, so with KiloUnits and MegaUnits both true the pages show Mega alone.
Configuration throughThePages(const Configuration& config);
