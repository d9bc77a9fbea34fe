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

// The program's style (ProgramStyle): the platform's, with short drop-down
// lists and standard icons looked up once; and the forms' face (bold, 11
// pixels) as the application's, the desktop's kept for dialogs, menus,
// tooltips and the help viewer. Set before any control exists: restyling or
// refacing finished controls one by one costs more than the rest of the
// start. Idempotent.
void installProgramLook();

// Places a top-level window in the middle of its screen, by its final size:
// a window not shown yet is placed when it is first shown.
void centreOnScreen(QWidget* window);
