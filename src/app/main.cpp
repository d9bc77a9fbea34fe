#include "program.h"
#include "signalcleanup.h"

int main(int argc, char* argv[])
{
    // A file-size limit makes a save fail with its message, not end the window.
    ignoreFileSizeSignal();
    return startProgram(argc, argv);
}
