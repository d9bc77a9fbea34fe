#pragma once

#include <QString>
#include <QStringList>

class TMainForm;

// xrom7k [options] [FILE]: one optional settings file to open.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString file;  // absolute path, or empty: nothing to open
    QString error; // for Action::Error: what was not understood
};

// `arguments` without the program name, after Qt has taken its own options.
CommandLine parseCommandLine(const QStringList& arguments);

// Looks only for --help and --version, so that they answer before the
// application object (and a display) exists; Qt's own options may still be
// among `arguments` and are ignored.
CommandLine::Action infoOption(const QStringList& arguments);

QString commandLineHelp();
QString versionText();

// Run once the window is up: opens the file named, as File/Open does after
// its dialog (no save prompt).
void applyCommandLine(TMainForm& form, const CommandLine& line);
