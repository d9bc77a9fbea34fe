#pragma once

// How the program looks: its style, its fixed faces and where its windows
// first appear.

#include <QFont>
#include <QString>

class QWidget;

// "MS Sans Serif" at a pixel height; where that face is missing the
// platform's sans-serif face stands in.
QFont dialogFont(int pixelSize, bool bold);

// The window's own face, "System" 13 pixels high, with the same stand-in.
QFont windowFont();

// Who draws the windows' title bars: the desktop (the window manager or the
// compositor), or Qt itself, as under a Wayland compositor that draws none.
enum class TitleBars { Desktop, Qt };

// The program's style (ProgramStyle): the platform's, with short drop-down
// lists and standard icons looked up once; and the forms' face (bold, 11
// pixels) for the main window and its controls, the desktop's kept for
// dialogs, menus, tooltips and the help viewer. The application's face is
// the forms' where the desktop draws the title bars, and the title bar's
// (titleBarFace) where Qt does. Set before any control exists: restyling or
// refacing finished controls one by one costs more than the rest of the
// start. Idempotent. Without an argument: Qt's title bars on Wayland.
void installProgramLook();
void installProgramLook(TitleBars titleBars);

// The face Qt's own title bars (Wayland) measure a title in and draw it in:
// the desktop's family, regular, 14 pixels high.
QFont titleBarFace(const QFont& desktopFace);

// How much larger than a desktop's usual 10 points the desktop's face is,
// as a scale for the whole program: its size over 10 points in quarter
// steps (16 points: 1.5), never below 1 (9 to 11 points: 1). The forms are
// laid out in pixels with faces of their own, so a larger desktop face
// reaches them only as a scale of everything, as a higher Xft.dpi does.
qreal desktopFontScale(const QFont& desktopFace);

// The program runs at that scale (QT_SCALE_FACTOR): installProgramLook then
// gives dialogs, menus, tooltips and the help the desktop face divided by
// it, so that they keep its size on the screen. Before installProgramLook.
void scaleForDesktopFont(qreal scale);

// Places a top-level window in the middle of its screen, by its final size:
// a window not shown yet is placed when it is first shown.
void centreOnScreen(QWidget* window);
