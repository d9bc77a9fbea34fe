#pragma once

#include <QFont>
#include <QString>

class QWidget;

// The application's help file, set once at program start. Qt's application
// object has no such setting, so it is kept beside it.
void SetApplicationHelpFile(const QString& helpFile);
QString ApplicationHelpFile();

// "MS Sans Serif" at a pixel height; where that face is missing the
// platform's sans-serif face stands in.
QFont DialogFont(int pixelSize, bool bold);

// The window's own face, "System" 13 pixels high, with the same stand-in.
QFont WindowFont();

// Places a top-level window in the middle of its screen.
void CentreOnScreen(QWidget* window);
