// Commands that draw or print, for the full build of om7tool.
#include <QGuiApplication>

#include "commands.h"

int RunSheetCommand(const Args& args); // reportcommands.cpp
int RunPdfCommand(const Args& args);

const std::vector<Command>& ExtraCommands()
{
    static const std::vector<Command> commands = {
        {"sheet", "FILE", "print the switch-setting sheet as text (pages end in a form feed)", RunSheetCommand},
        {"pdf", "FILE -o OUT.pdf", "print the switch-setting sheet into a PDF", RunPdfCommand, true},
    };
    return commands;
}

QCoreApplication* CreateCliApplication(int& argc, char** argv, bool drawsOrPrints)
{
    if (!drawsOrPrints)
        return new QCoreApplication(argc, argv);
    // A command-line tool needs no display: draw and print offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
}
