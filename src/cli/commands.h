#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "configuration.h"

// A one-line error for stderr; the tool exits with status 1.
struct CliError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;   // arguments, for --help
    const char* summary;
    int (*run)(const Args& args);
    bool drawsOrPrints = false; // needs a GUI application object
};

// Each group of commands lives in its own file and lists itself here.
const std::vector<Command>& CoreCommands();
const std::vector<Command>& ExtraCommands();

// Shared helpers, so that every command reads and writes files the same way.
Configuration ReadConfigurationArg(const std::string& path);
void WriteConfigurationArg(const std::string& path, const Configuration& config);
// Removes "-o FILE" from args and returns FILE; throws when it is missing.
std::string TakeOutputOption(Args& args);
void ExpectArgCount(const Args& args, std::size_t count, const char* what);

class QCoreApplication;
// The application object a command needs: a GUI one (offscreen) where it
// draws or prints, else a plain one.
QCoreApplication* CreateCliApplication(int& argc, char** argv, bool drawsOrPrints);
