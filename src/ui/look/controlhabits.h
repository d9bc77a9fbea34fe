#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

// The program's focus frame: two pixels wide, drawn over the focused
// control while the window frames its focus.
inline constexpr int kFocusFrameWidth = 2;

// Keyboard and wheel manners of a settings window, as desktops have them:
// Tab into a pair of radio buttons lands on the checked one (the arrows move
// within the pair), and the wheel changes a drop-down only when it has the
// focus, so scrolling past one changes no setting.
// The focus is framed once a key has been used in a window and until the
// next mouse press there (also in one of its popups); Escape from a menu of
// the menu bar closes the menu and leaves the menu bar.
void applyControlHabits(QWidget* window);

// The same for a page of the window's notebook built after the window: its
// controls get the habits the window's own got.
void applyPageHabits(QWidget* page);

// The colour of the focus frame between `outside` (what lies around the
// control) and `inside` (the control's own face): the palette's highlight,
// window text or text, whichever contrasts more with both.
QColor focusFrameColour(const QPalette& palette, const QColor& outside, const QColor& inside);

// Whether the last key or mouse press of the run was a key (also before
// any): a window that becomes active again frames its focus only then.
bool keyboardLastUsed();
