#pragma once

// Where things are on the switch picture, written out here on their own and
// not taken from the library, so that a slip in the library's geometry shows
// up as a failure. Banks 0-7 sit in the top row, 8-F in the bottom row;
// switches are numbered 1..8 from the top.
#include <QPoint>

inline int bankLeft(int position)
{
    return 60 * (position % 8) + 18;
}

inline int bankTop(int position)
{
    return 150 * (position / 8) + 7;
}

// The top left pixel of a switch's slot.
inline QPoint onSlot(int position, int switchNumber)
{
    return {bankLeft(position), bankTop(position) + 8 * (switchNumber - 1)};
}

// A pixel inside the lever of a switch where it stands.
inline QPoint leverInside(int position, int switchNumber, bool on)
{
    return {bankLeft(position) + (on ? 4 : 0) + 3, bankTop(position) + 8 * (switchNumber - 1) + 2};
}

// The top left corner of a bank's outline.
inline QPoint outlineCorner(int position)
{
    return {bankLeft(position) - 9, bankTop(position) - 4};
}
