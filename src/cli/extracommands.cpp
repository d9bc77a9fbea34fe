// Commands that draw or print, for the full build of om7tool.
#include <QGuiApplication>
#include <QTemporaryDir>

#include "commands.h"

int PictureCommand(const Args& args);
int SheetCommand(const Args& args);
int PdfCommand(const Args& args);
int PrintCommand(const Args& args);

const std::vector<Command>& ExtraCommands()
{
    static const std::vector<Command> commands = {
        {"picture", "FILE -o OUT.png", "draw the switch banks of a settings file as a PNG", PictureCommand, true},
        {"sheet", "FILE...", "print the switch-setting sheets as text (a form feed between pages)", SheetCommand},
        {"pdf", "FILE... -o OUT.pdf [--paper A4|Letter|Legal]",
         "print the switch-setting sheets into one PDF, each starting on a new page", PdfCommand, true},
        {"print", "FILE... [-P QUEUE] [--paper A4|Letter|Legal]",
         "print each sheet as a job on a print queue (default: the system's) and show its job id", PrintCommand,
         true},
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
