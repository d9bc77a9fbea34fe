#pragma once

#include <string>

// Starts a connection to the print service at `host` (a socket's path, or a
// name with an optional ":port" that `port` overrides) without waiting: the
// socket (non-blocking, close-on-exec), with `error` 0 when connected,
// EINPROGRESS or EAGAIN while it is on its way; or -1 with `error` saying
// why (ENAMETOOLONG, EHOSTUNREACH for a name that does not resolve, or the
// system's own).
int startConnect(const std::string& host, int port, int& error);
