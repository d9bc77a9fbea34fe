/*
 * Sorts the arguments into nothing to do, a file to open or an error, and then hands the file to
 * the form or shows the error with the usage text.
 */
#include "commandline.h"

#include <QFileInfo>

#include "desktop.h"
#include "xrom7km.h"

using namespace Qt::Literals::StringLiterals;

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    if (arguments.isEmpty())
        return result;
    if (arguments.size() > 1) {
        result.error = u"Too many arguments: only one file can be opened."_s;
        return result;
    }
    const QString& argument = arguments.first();
    // A file whose name begins with a dash is refused too; written as ./-a.OM7 it passes.
    if (argument.isEmpty() || argument.startsWith(u'-')) {
        result.error = u"Unknown option: "_s + argument;
        return result;
    }
    // Relative names are resolved against the current directory; whether the file exists isn't
    // checked here.
    result.file = QFileInfo(argument).absoluteFilePath();
    return result;
}

QString CommandLineUsage(const QString& error)
{
    return error + u"\n\nUsage: xrom7k [FILE]\n\nFILE is a settings file (*.OM7 or *.OM2) to open at start-up."_s;
}

void ApplyCommandLine(TMainForm& form, const QStringList& arguments)
{
    const CommandLine line = ParseCommandLine(arguments);
    if (!line.error.isEmpty())
        form.desktop().Message(&form, CommandLineUsage(line.error), QMessageBox::Warning, QMessageBox::Ok);
    else if (!line.file.isEmpty())
        form.OpenFile(line.file);
}
