/*
 * Hands BankLayout's integer boxes to Qt code as QRect, so that painting, hit testing and
 * accessibility share one set of numbers. The rectangle functions pass a box through toRect;
 * switchAt goes the other way, from a point to a switch. Nothing here holds state.
 */
#pragma once

#include <optional>

#include <QPoint>
#include <QRect>
#include <QRgb>

#include "banklayout.h"

// The picture's places and colours (banklayout.h) as Qt's rectangles. Every
// rectangle here is exact: QRect(x, y, w, h) covers the pixels x..x+w-1,
// y..y+h-1, which is what QPainter::fillRect fills.
namespace SwitchGeometry {

using BankLayout::firstSlotTop;
using BankLayout::kBanks;
using BankLayout::kFocusFrameWidth;
using BankLayout::kPictureHeight;
using BankLayout::kPictureWidth;
using BankLayout::kSwitchesPerBank;
using BankLayout::slotLeft;
using BankLayout::SwitchSpot;

inline constexpr QRgb kSlotColour = BankLayout::kSlotColour;
inline constexpr QRgb kOutlineColour = BankLayout::kOutlineColour;
inline constexpr QRgb kFocusFrameColour = BankLayout::kFocusFrameColour;
inline constexpr QRgb kChangedColour = BankLayout::kChangedColour;

constexpr QRect toRect(const BankLayout::Box& box)
{
    return QRect(box.x, box.y, box.width, box.height);
}

// Positions count from 0 but switch numbers from 1, here and in the functions below.
constexpr QRect slotRect(int position, int switchNumber)
{
    return toRect(BankLayout::slotBox(position, switchNumber));
}

constexpr QRect leverRect(int position, int switchNumber, bool on)
{
    return toRect(BankLayout::leverBox(position, switchNumber, on));
}

// Takes picture pixels, so screen coordinates must be mapped to the widget first. Empty when the
// point hits no switch.
inline std::optional<SwitchSpot> switchAt(QPoint at)
{
    return BankLayout::switchAt(at.x(), at.y());
}

constexpr QRect focusFrameRect(int position, int switchNumber)
{
    return toRect(BankLayout::focusFrameBox(position, switchNumber));
}

constexpr QRect outlineRect(int position)
{
    return toRect(BankLayout::outlineBox(position));
}

constexpr QRect rotaryRect(int position)
{
    return toRect(BankLayout::rotaryBox(position));
}

} // namespace SwitchGeometry
