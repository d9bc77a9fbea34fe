// The commands that draw or print. This table is built into om7tool, which
// only lists the commands and hands them on, and into the drawing helper
// (OM7_DRAWING_HELPER), which runs them. A new drawing command adds its row
// here and its file to the helper in CMakeLists.txt.
#include "commands.h"

#ifdef OM7_DRAWING_HELPER
int pictureCommand(const Args& args);
int pdfCommand(const Args& args);
int printCommand(const Args& args);
#define OM7_DRAWING(function) function
#else
#define OM7_DRAWING(function) nullptr
#endif

const std::vector<Command>& drawingCommands()
{
    static const std::vector<Command> commands = {
        {"picture", "FILE -o OUT.png", "draw the switch banks of a settings file as a PNG",
         OM7_DRAWING(pictureCommand)},
        {"pdf", "FILE|FOLDER... [--files-from LIST] -o OUT.pdf [--paper A4|Letter|Legal]",
         "print the switch-setting sheets into one PDF, each starting on a new page", OM7_DRAWING(pdfCommand)},
        {"print", "FILE|FOLDER... [--files-from LIST] [-P QUEUE] [--paper A4|Letter|Legal]",
         "print each sheet as a job on a print queue (default: the system's) and show its job id",
         OM7_DRAWING(printCommand)},
    };
    return commands;
}
