#pragma once

#include <string>
#include <vector>

// Where the lines of a sheet go: a print job, or a fake in tests. Each
// operation reports whether it worked.
class LineSink {
public:
    virtual ~LineSink() = default;
    // Begins a job. A job that an earlier failure left open is ended or
    // discarded first, so a failed job never blocks the next one.
    virtual bool open() = 0;
    // Writes one line; a line holding only "\f" ends the page.
    virtual bool writeLine(const std::string& line) = 0;
    // Ends the job, so that it goes out.
    virtual bool close() = 0;
    // The user stopped the last job while it went out.
    virtual bool stoppedByUser() const { return false; }
    // A sentence for the user about the last failure, when there is more to
    // say than that it failed; empty otherwise.
    virtual std::string failureNote() const { return {}; }
};

// Opens `sink`, writes `lines` in order and closes it. Stops at the first
// failure, writing nothing more and leaving the job to the sink; returns
// whether every step worked.
bool writeSheet(LineSink& sink, const std::vector<std::string>& lines);
