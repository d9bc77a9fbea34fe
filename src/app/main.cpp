#include "program.h"
#include "signalcleanup.h"
#include "utf8locale.h"

int main(int argc, char* argv[])
{
    useUtf8Locale();
    // A file-size limit makes a save fail with its message, not end the window.
    ignoreFileSizeSignal();
    return startProgram(argc, argv);
}
