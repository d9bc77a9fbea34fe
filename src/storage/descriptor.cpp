/*
 * Writes and closes POSIX descriptors, and turns the errno of a failure into a FileStatus with a
 * short English cause.
 */
#include "descriptor.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>

FileStatus FileStatus::fromErrno(int error)
{
    return failed(causeOf(error));
}

std::string causeOf(int error)
{
    if (error == EISDIR)
        return "is a folder";
    // strerrordesc_np is the untranslated text: our messages are English
    // whatever locale Qt has set.
    const char* text = ::strerrordesc_np(error);
    std::string cause = text ? text : "error " + std::to_string(error);
    // "No such file" becomes "no such file", while a text starting with two capitals keeps them.
    if (cause.size() > 1 && std::isupper(static_cast<unsigned char>(cause[0])) &&
        std::islower(static_cast<unsigned char>(cause[1])))
        cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    return cause;
}

FileStatus writeDescriptor(int fd, const void* data, std::size_t size)
{
    const auto* at = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileStatus::fromErrno(errno);
        // Zero bytes written sets no errno, and trying again might never end.
        if (n == 0)
            return FileStatus::fromErrno(ENOSPC);
        // After 3 of 10 bytes, the next pass writes the remaining 7.
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return FileStatus::ok();
}

FileStatus closeDescriptor(int fd)
{
    // Linux closes the descriptor even when close() fails: never retry.
    if (::close(fd) != 0 && errno != EINTR)
        return FileStatus::fromErrno(errno);
    return FileStatus::ok();
}

FileStatus Descriptor::close()
{
    if (fd_ < 0)
        return FileStatus::ok();
    // release() sets `fd_` to -1 first, so the destructor cannot close the same number again, even
    // after a failure.
    return closeDescriptor(release());
}
