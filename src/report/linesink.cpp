/*
 * Sends a sheet through a sink as one job.
 */
#include "linesink.h"

bool writeSheet(LineSink& sink, const std::vector<std::string>& lines)
{
    if (!sink.open())
        return false;
    for (const std::string& line : lines) {
        if (!sink.writeLine(line))
            return false;
    }
    // Empty `lines` still opens and closes a job.
    return sink.close();
}
