#pragma once

#include <functional>

#include <QStringList>

class QApplication;
class TMainForm;

// The program start: application title, help file, main window, about box,
// the optional file argument, the event loop. `arguments` are the command
// line without the program name. `shown`, if given, runs right after the
// main window is shown (the start-up benchmark hooks in here; the shipped
// program passes nothing).
int runProgram(QApplication& app, const QStringList& arguments, const std::function<void(TMainForm&)>& shown = {});

// main(): --help and --version answer without a display; with no display to
// open the window on, one line says so and the program ends with status 1.
int startProgram(int& argc, char** argv);
