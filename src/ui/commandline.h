#pragma once

#include <QString>
#include <QStringList>

class TMainForm;

// The program takes one optional argument: a settings file to open.
struct CommandLine {
    QString file;   // absolute path, or empty: nothing to open
    QString error;  // non-empty: the arguments were not understood
};

// `arguments` without the program name, after Qt has taken its own options.
CommandLine ParseCommandLine(const QStringList& arguments);

// The usage text shown when the arguments are not understood.
QString CommandLineUsage(const QString& error);

// Run once the window is up: opens the file named as File/Open does after its
// dialog (no save prompt), or explains the usage and starts as usual.
void ApplyCommandLine(TMainForm& form, const QStringList& arguments);
