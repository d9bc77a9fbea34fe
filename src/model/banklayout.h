#pragma once

#include <cstdint>
#include <optional>

// Where things sit on the 470 x 275 switch-bank picture, and its colours:
// the desktop's picture and the web page draw from these. Bank p is select
// position p: banks 0..7 form the top row from left to right, 8..15 the
// bottom row. Switches are numbered as on the device, 1..8 from the top;
// switch s is bit s - 1 of its bank's word. A Box covers the pixels
// x..x+width-1, y..y+height-1.
namespace BankLayout {

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    constexpr bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    constexpr Box grown(int by) const { return {x - by, y - by, width + 2 * by, height + 2 * by}; }
    bool operator==(const Box&) const = default;
};

// 0xAARRGGBB. The stored picture and the painting share the slot and
// outline colours: a slot the painting redraws must look like the slot the
// picture was drawn with.
inline constexpr std::uint32_t kSlotColour = 0xFF808080;    // grey 128
inline constexpr std::uint32_t kOutlineColour = 0xFF000000; // black
inline constexpr std::uint32_t kLeverColour = 0xFFFFFFFF;   // white, inside its black frame
// A lever that differs from the banks last shown (opened or started with),
// and the outline of a bank that holds one: dark red, 4.1:1 against the
// grey panel and 7.4:1 against white (a bright red is 2.2:1 on the panel).
inline constexpr std::uint32_t kChangedColour = 0xFFB00000;
// The panel around the banks.
inline constexpr std::uint32_t kPanelColour = 0xFFC0C0C0;
// The outline of a changed bank is three pixels wide, not one, so the mark
// shows without its colour too: this many rings outside the one-pixel
// outline, panel-coloured while the bank is unchanged.
inline constexpr int kChangedRing = 2;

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
constexpr Box slotBox(int position, int switchNumber)
{
    return {slotLeft(position), firstSlotTop(position) + 8 * (switchNumber - 1), 12, 6};
}

// A lever covers the left (OFF) or right (ON) 8 x 6 pixels of its slot.
constexpr Box leverBox(int position, int switchNumber, bool on)
{
    return {slotLeft(position) + (on ? 4 : 0), firstSlotTop(position) + 8 * (switchNumber - 1), 8, 6};
}

// A switch on the picture: select position 0..15, switch 1..8.
struct SwitchSpot {
    int position = 0;
    int switchNumber = 1;
    bool operator==(const SwitchSpot&) const = default;
};

// The switch whose slot holds pixel (x, y), if any: the one hit test of the
// picture, for clicks, tooltips and screen readers alike.
constexpr std::optional<SwitchSpot> switchAt(int x, int y)
{
    for (int position = 0; position < kBanks; ++position)
        for (int switchNumber = 1; switchNumber <= kSwitchesPerBank; ++switchNumber)
            if (slotBox(position, switchNumber).contains(x, y))
                return SwitchSpot{position, switchNumber};
    return std::nullopt;
}

// The keyboard's focus frame: two pixels wide around the slot, in the gaps
// between slots (two pixels) and on the white bank body. Dark blue, at
// least 3:1 against both the grey slot (3.9:1) and the white (15:1), which
// no theme's highlight colour promises.
inline constexpr int kFocusFrameWidth = 2;
inline constexpr std::uint32_t kFocusFrameColour = 0xFF00008B;
constexpr Box focusFrameBox(int position, int switchNumber)
{
    return slotBox(position, switchNumber).grown(kFocusFrameWidth);
}

// The block whose one-pixel border is the bank's outline; its inside is
// the white bank body.
constexpr Box outlineBox(int position)
{
    return {slotLeft(position) - 9, firstSlotTop(position) - 4, 30, 69};
}

// The rotary select switch under bank p, centred under the bank body.
constexpr Box rotaryBox(int position)
{
    return {slotLeft(position) - 13, firstSlotTop(position) + 73, 38, 36};
}

// The levers of bank `position` that differ between the banks shown now and
// those last taken as shown (bits 0..7; bits 8..15 are no switches); a bank
// with any is outlined in kChangedColour too.
constexpr unsigned markedLevers(unsigned word, unsigned shownWord)
{
    return (word ^ shownWord) & 0xFFu;
}

} // namespace BankLayout
