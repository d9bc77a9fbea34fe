#pragma once

// Screen readers hear a drop-down as caption, role and value, and every new
// value as it is picked (arrows, Page Up/Down, Home, End, the wheel) without
// the list being opened. Qt names a drop-down by its value and offers no
// selected item until its popup has been built, so a reader that looks for
// the selected item (Orca) says nothing of the value. Here the drop-down is
// named by its caption, reads its value as text, and has one item per
// choice that exists without the popup; a change moves the reader's focus
// to the item now chosen while the keyboard focus stays on the drop-down.
// Applies to every drop-down that cannot be typed into; install it before
// the first one is made.
void installDropDownAccessibility();
