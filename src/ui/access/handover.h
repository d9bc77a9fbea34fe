#pragma once

class QAccessibleEvent;
class QWidget;

// From one dialog to the next as screen readers hear it. When a dialog
// closes, the window manager gives the focus back to the window under it
// for a moment before the next dialog (the Open dialog after the save
// prompt) takes it, and readers speak that window and its focused control
// in between. Meanwhile the next dialog, while it is being made and still
// hidden, sends a burst of news about its controls that nobody can perceive;
// enough of it makes a reader drop or mistake events, and then the dialog
// itself is not heard.
//
// handOverFocus(behind), called as a dialog closes over `behind` (or before
// one is made over it), holds back the news that `behind` is active and
// where its focus is, and drops what readers would speak of windows that are
// not active yet, until the next dialog or box is active. When the event
// loop is idle and no dialog is coming, the hand-over ends and the news of
// `behind` that was held back is given after all, so that a reader hears the
// window it is back in.
void handOverFocus(QWidget* behind);

// The same from a menu that closes to run its command, for the whole
// program: install once the application exists.
void handOverFocusFromMenus();

// For tests, on a platform that tells no reader (Qt then passes no news on
// at all): whether a hand-over is going on; news passed as Qt passes it; and
// what goes out, taken in place of the platform.
bool focusHandOverPending();
void passAccessibilityUpdate(QAccessibleEvent* event);
void setAccessibilityOutlet(void (*outlet)(QAccessibleEvent*));
