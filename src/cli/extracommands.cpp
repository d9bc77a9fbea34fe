// Commands that draw or print, for the full build of om7tool.
#include <QGuiApplication>
#include <QTemporaryDir>

#include "commands.h"

int PictureCommand(const Args& args);
int SheetCommand(const Args& args);
int PdfCommand(const Args& args);

const std::vector<Command>& ExtraCommands()
{
    static const std::vector<Command> commands = {
        {"picture", "FILE -o OUT.png", "draw the switch banks of a settings file as a PNG", PictureCommand, true},
        {"sheet", "FILE", "print the switch-setting sheet as text (pages end in a form feed)", SheetCommand},
        {"pdf", "FILE -o OUT.pdf", "print the switch-setting sheet into a PDF", PdfCommand, true},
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
    // Without a session (cron, CI, a root shell) the platform wants a runtime
    // folder and warns on stderr; give it a private one for this run.
    static QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    return new QGuiApplication(argc, argv);
}
