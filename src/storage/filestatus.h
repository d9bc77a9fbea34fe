#pragma once

#include <string>
#include <utility>

// The outcome of a file operation: success, or the cause as one line in the
// system's words ("is a folder", "permission denied", "no space left on
// device").
struct FileStatus {
    std::string cause;

    static FileStatus ok() { return {}; }
    static FileStatus failed(std::string why) { return {why.empty() ? std::string("failed") : std::move(why)}; }
    static FileStatus fromErrno(int error);
    explicit operator bool() const { return cause.empty(); }
};

// The system's text for an errno value, in English and starting lower-case;
// a folder is "is a folder".
std::string causeOf(int error);
