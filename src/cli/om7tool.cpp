// Command-line companion of the configuration utility, for technicians and
// scripts. Every command is a thin layer over the program's own libraries.
#include <iostream>

#include <QCoreApplication>

#include "commands.h"

namespace {

std::vector<Command> AllCommands()
{
    std::vector<Command> all = CoreCommands();
    for (const Command& c : ExtraCommands())
        all.push_back(c);
    return all;
}

void Usage(std::ostream& out)
{
    out << "usage: om7tool COMMAND [ARGS]\n\n"
           "Settings files for the XR OM7000 (.OM7) and XR Omnimet II (.OM2) meters.\n"
           "A FILE read is laid over the default settings, as the program does.\n\n"
           "commands:\n";
    for (const Command& c : AllCommands())
        out << "  om7tool " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
    out << "  om7tool --help\n      show this help\n";
}

} // namespace

int main(int argc, char** argv)
{
    Args args(argv + 1, argv + argc);
    if (args.empty()) {
        Usage(std::cerr);
        return 1;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        Usage(std::cout);
        return 0;
    }
    for (const Command& c : AllCommands()) {
        if (args[0] != c.name)
            continue;
        QCoreApplication* app = CreateCliApplication(argc, argv, c.drawsOrPrints);
        try {
            const int status = c.run(Args(args.begin() + 1, args.end()));
            delete app;
            return status;
        } catch (const std::exception& e) {
            std::cerr << "om7tool " << c.name << ": " << e.what() << '\n';
            delete app;
            return 1;
        }
    }
    std::cerr << "om7tool: unknown command '" << args[0] << "' (om7tool --help lists them)\n";
    return 1;
}
