// The core-only build of om7tool: no drawing or printing commands.
#include <QCoreApplication>

#include "commands.h"

const std::vector<Command>& ExtraCommands()
{
    static const std::vector<Command> none;
    return none;
}

QCoreApplication* CreateCliApplication(int& argc, char** argv, bool)
{
    return new QCoreApplication(argc, argv);
}
