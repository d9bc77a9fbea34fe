// om7tool-draw: the commands of om7tool that draw or print, started by
// om7tool with its own command line. Only this program loads Qt Gui and
// PrintSupport.
#include <iostream>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "commands.h"

int main(int argc, char** argv)
{
    const Args args(argv + 1, argv + argc);
    for (const Command& c : DrawingCommands()) {
        if (args.empty() || args[0] != c.name)
            continue;
        // A command-line tool needs no display: draw and print offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Without a session (cron, CI, a root shell) the platform wants a
        // runtime folder and warns on stderr; give it a private one.
        QTemporaryDir runtime;
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        int appArgc = 1;
        QGuiApplication app(appArgc, argv);
        return RunCommand(c, Args(args.begin() + 1, args.end()));
    }
    std::cerr << "om7tool-draw: started by om7tool with one of its drawing commands (om7tool --help lists them)\n";
    return 1;
}
