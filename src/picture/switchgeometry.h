#pragma once

#include <optional>

#include <QRect>
#include <QRgb>

// Where things sit on the 470 x 275 switch-bank picture. Bank p is select
// position p: banks 0..7 form the top row from left to right, 8..15 the
// bottom row. Switches are numbered as on the device, 1..8 from the top;
// switch s is bit s - 1 of its bank's word. Every rectangle here is exact:
// QRect(x, y, w, h) covers the pixels x..x+w-1, y..y+h-1, which is what
// QPainter::fillRect fills.
namespace SwitchGeometry {

// The stored picture and the painting share these: a slot the painting
// redraws must look like the slot the picture was drawn with.
inline constexpr QRgb kSlotColour = 0xFF808080;    // grey 128
inline constexpr QRgb kOutlineColour = 0xFF000000; // black
// A changed lever and the outline of its bank: dark red, 4.1:1 against the
// grey panel and 7.4:1 against white (a bright red is 2.2:1 on the panel).
inline constexpr QRgb kChangedColour = 0xFFB00000;

inline constexpr int kPictureWidth = 470;
inline constexpr int kPictureHeight = 275;
inline constexpr int kBanks = 16;
inline constexpr int kSwitchesPerBank = 8;

// Left edge of the slots of bank p.
constexpr int slotLeft(int position)
{
    return 60 * (position % 8) + 18;
}
// Top of the first slot of bank p.
constexpr int firstSlotTop(int position)
{
    return 150 * (position / 8) + 7;
}

// The slot of a switch: 12 x 6 pixels, one every 8 rows.
constexpr QRect slotRect(int position, int switchNumber)
{
    return QRect(slotLeft(position), firstSlotTop(position) + 8 * (switchNumber - 1), 12, 6);
}

// A lever covers the left (OFF) or right (ON) 8 x 6 pixels of its slot.
constexpr QRect leverRect(int position, int switchNumber, bool on)
{
    return QRect(slotLeft(position) + (on ? 4 : 0), firstSlotTop(position) + 8 * (switchNumber - 1), 8, 6);
}

// A switch on the picture: select position 0..15, switch 1..8.
struct SwitchSpot {
    int position = 0;
    int switchNumber = 1;
    bool operator==(const SwitchSpot&) const = default;
};

// The switch whose slot holds pixel `at`, if any: the one hit test of the
// picture, for clicks, tooltips and screen readers alike.
inline std::optional<SwitchSpot> switchAt(QPoint at)
{
    for (int position = 0; position < kBanks; ++position)
        for (int switchNumber = 1; switchNumber <= kSwitchesPerBank; ++switchNumber)
            if (slotRect(position, switchNumber).contains(at))
                return SwitchSpot{position, switchNumber};
    return std::nullopt;
}

// The keyboard's focus frame: two pixels wide around the slot, in the gaps
// between slots (two pixels) and on the white bank body. Dark blue, at
// least 3:1 against both the grey slot (3.9:1) and the white (15:1), which
// no theme's highlight colour promises.
inline constexpr int kFocusFrameWidth = 2;
inline constexpr QRgb kFocusFrameColour = 0xFF00008B;
constexpr QRect focusFrameRect(int position, int switchNumber)
{
    return slotRect(position, switchNumber)
        .adjusted(-kFocusFrameWidth, -kFocusFrameWidth, kFocusFrameWidth, kFocusFrameWidth);
}

// The block whose one-pixel border is the bank's outline; its inside is
// the white bank body.
constexpr QRect outlineRect(int position)
{
    return QRect(slotLeft(position) - 9, firstSlotTop(position) - 4, 30, 69);
}

// The rotary select switch under bank p, centred under the bank body.
constexpr QRect rotaryRect(int position)
{
    return QRect(slotLeft(position) - 13, firstSlotTop(position) + 73, 38, 36);
}

} // namespace SwitchGeometry
