#pragma once

#include <cstddef>
#include <utility>

#include <unistd.h>

#include "filestatus.h"

// An open file descriptor owned by value: closed when the object goes,
// handed on by moving. Plain POSIX.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    // Closes now and says how it went: some systems report a failed write
    // only here.
    FileStatus close();

private:
    int fd_ = -1;
};

// Writes every byte to `fd`, through short writes and interruptions.
FileStatus writeDescriptor(int fd, const void* data, std::size_t size);

// Closes `fd`; some systems report a failed write only here.
FileStatus closeDescriptor(int fd);
