/*
 * Starts a non-blocking stream connection: startConnect turns a path or a name into an address,
 * and startOn opens the socket and connects for both kinds.
 */
#include "serviceconnect.h"

#include <cerrno>
#include <cstring>

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int startOn(int family, const sockaddr* address, socklen_t length, int& error)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // errno is saved here, before close() below can overwrite it.
    error = ::connect(fd, address, length) == 0 ? 0 : errno;
    if (error != 0 && error != EINPROGRESS && error != EAGAIN) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int startConnect(const std::string& host, int port, int& error)
{
    if (!host.empty() && host[0] == '/') {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The ending zero must fit too: with the 108-byte sun_path of Linux, 107 characters pass
        // and 108 are refused.
        if (host.size() >= sizeof(address.sun_path)) {
            error = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(address.sun_path, host.c_str(), host.size() + 1);
        return startOn(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof(address), error);
    }
    std::string name = host;
    // "printer:631" becomes "printer"; a colon in first place or a "]" leaves the name whole.
    if (const auto colon = name.rfind(':');
        colon != std::string::npos && colon > 0 && name.find(']') == std::string::npos)
        name.resize(colon);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
        error = EHOSTUNREACH;
        return -1;
    }
    // The address lies inside `found`, so the list is freed only after connect() has used it.
    const int fd = startOn(found->ai_family, found->ai_addr, found->ai_addrlen, error);
    ::freeaddrinfo(found);
    return fd;
}
