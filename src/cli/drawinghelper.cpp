// om7tool-draw: the commands of om7tool that draw or print, started by
// om7tool with its own command line. Only this program loads Qt Gui and
// PrintSupport.
#include <cstdlib>
#include <iostream>
#include <memory>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>

#include "commands.h"
#include "safepath.h"
#include "utf8locale.h"

namespace {

std::unique_ptr<QGuiApplication>* application = nullptr;
char programName[] = "om7tool";

// TMPDIR where it names a folder we can write in, else /tmp. Qt takes a
// TMPDIR that does not exist for an empty path, and would put our staging
// folder and its own runtime folder ("runtime-root") in the current or the
// root folder.
void settleTemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder)
        return; // Qt's own default, /tmp
    struct stat status {};
    if (folder[0] == '/' && ::stat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
        ::access(folder, W_OK | X_OK) == 0)
        return;
    ::setenv("TMPDIR", "/tmp", 1);
}

// A drawing run stages its output and Qt's runtime folder under TMPDIR:
// the clean-up that removeTemporaryFilesOnSignals() set for SIGTERM runs on
// the other signals that end a process and can be caught too (a closed
// pipe, Ctrl+\, abort(), a timer, a CPU limit). It ends the process by the
// signal it got, as before.
void cleanUpOnEveryCatchableEnd()
{
    struct sigaction cleanup {};
    if (::sigaction(SIGTERM, nullptr, &cleanup) != 0 || cleanup.sa_handler == SIG_DFL || cleanup.sa_handler == SIG_IGN)
        return;
    for (int sig : {SIGPIPE, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
        // A signal the caller's parent chose to ignore stays ignored.
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(sig, &cleanup, nullptr);
    }
}

} // namespace

void startDrawing()
{
    if (!application || *application)
        return;
    // A command-line tool shows no window: always offscreen, whatever the
    // environment names, so a missing display cannot abort it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session (cron, CI, a root shell) the platform wants a
    // runtime folder and warns on stderr; give it a private one, removed at
    // exit and on a signal.
    static std::string runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime = (qEnvironmentVariableIsEmpty("TMPDIR") ? std::string("/tmp") : qgetenv("TMPDIR").toStdString()) +
                  "/om7tool-XXXXXX";
        if (makeTemporaryFolder(runtime) >= 0) {
            std::atexit([] { ::rmdir(runtime.c_str()); });
            qputenv("XDG_RUNTIME_DIR", runtime.c_str());
        }
    }
    // Qt's own options are not ours: the application sees the name alone.
    static int argc = 1;
    static char* argv[] = {programName, nullptr};
    application->reset(new QGuiApplication(argc, argv));
}

int main(int argc, char** argv)
{
    reserveStandardDescriptors();
    useUtf8Locale();
    settleTemporaryFolder();
    const Args args(argv + 1, argv + argc);
    for (const Command& c : drawingCommands()) {
        if (args.empty() || args[0] != c.name)
            continue;
        removeTemporaryFilesOnSignals();
        cleanUpOnEveryCatchableEnd();
        // The command starts Qt once its arguments and input are checked.
        std::unique_ptr<QGuiApplication> app;
        application = &app;
        return runCommand(c, Args(args.begin() + 1, args.end()));
    }
    std::cerr << "om7tool-draw: started by om7tool with one of its drawing commands (om7tool --help lists them)\n";
    return 1;
}
