// The functions of libcups that printing uses, loaded on the first call.
// Linked directly, libcups and the nineteen libraries it pulls in (TLS,
// Kerberos, Avahi) would be loaded and relocated at every start of the
// program, which prints rarely. Each function here has the signature of
// <cups/cups.h> (the compiler checks it) and forwards to the real one; a
// print path that calls a new libcups function adds it here.
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <cups/cups.h>

#include "cupsjob.h"

namespace {

// Debian's libcups2.
constexpr char kLibrary[] = "libcups.so.2";

void* library()
{
    static void* const handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename Function> Function resolvedFunction(Function, const char* name)
{
    void* const handle = library();
    return handle ? reinterpret_cast<Function>(::dlsym(handle, name)) : nullptr;
}

#define OM7_REAL(name) static const auto real = resolvedFunction(&name, #name)

} // namespace

extern "C" {

int cupsAddOption(const char* name, const char* value, int num_options, cups_option_t** options)
{
    OM7_REAL(cupsAddOption);
    return real ? real(name, value, num_options, options) : num_options;
}

void cupsFreeOptions(int num_options, cups_option_t* options)
{
    OM7_REAL(cupsFreeOptions);
    if (real)
        real(num_options, options);
}

void cupsFreeDests(int num_dests, cups_dest_t* dests)
{
    OM7_REAL(cupsFreeDests);
    if (real)
        real(num_dests, dests);
}

void cupsFreeDestInfo(cups_dinfo_t* dinfo)
{
    OM7_REAL(cupsFreeDestInfo);
    if (real)
        real(dinfo);
}

const char* cupsLastErrorString(void)
{
    OM7_REAL(cupsLastErrorString);
    return real ? real() : "the print system's library libcups.so.2 cannot be loaded";
}

cups_dest_t* cupsGetNamedDest(http_t* http, const char* name, const char* instance)
{
    OM7_REAL(cupsGetNamedDest);
    return real ? real(http, name, instance) : nullptr;
}

cups_dinfo_t* cupsCopyDestInfo(http_t* http, cups_dest_t* dest)
{
    OM7_REAL(cupsCopyDestInfo);
    return real ? real(http, dest) : nullptr;
}

ipp_status_t cupsCreateDestJob(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int* job_id, const char* title,
                               int num_options, cups_option_t* options)
{
    OM7_REAL(cupsCreateDestJob);
    return real ? real(http, dest, info, job_id, title, num_options, options) : IPP_STATUS_ERROR_INTERNAL;
}

http_status_t cupsStartDestDocument(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int job_id,
                                    const char* docname, const char* format, int num_options, cups_option_t* options,
                                    int last_document)
{
    OM7_REAL(cupsStartDestDocument);
    return real ? real(http, dest, info, job_id, docname, format, num_options, options, last_document)
                : HTTP_STATUS_ERROR;
}

http_status_t cupsWriteRequestData(http_t* http, const char* buffer, size_t length)
{
    OM7_REAL(cupsWriteRequestData);
    return real ? real(http, buffer, length) : HTTP_STATUS_ERROR;
}

ipp_status_t cupsFinishDestDocument(http_t* http, cups_dest_t* dest, cups_dinfo_t* info)
{
    OM7_REAL(cupsFinishDestDocument);
    return real ? real(http, dest, info) : IPP_STATUS_ERROR_INTERNAL;
}

ipp_status_t cupsCancelDestJob(http_t* http, cups_dest_t* dest, int job_id)
{
    OM7_REAL(cupsCancelDestJob);
    return real ? real(http, dest, job_id) : IPP_STATUS_ERROR_INTERNAL;
}

ipp_status_t cupsCancelJob2(http_t* http, const char* name, int job_id, int purge)
{
    OM7_REAL(cupsCancelJob2);
    return real ? real(http, name, job_id, purge) : IPP_STATUS_ERROR_INTERNAL;
}

int cupsGetDestMediaDefault(http_t* http, cups_dest_t* dest, cups_dinfo_t* dinfo, unsigned flags, cups_size_t* size)
{
    OM7_REAL(cupsGetDestMediaDefault);
    return real ? real(http, dest, dinfo, flags, size) : 0;
}

void cupsSetServer(const char* server)
{
    OM7_REAL(cupsSetServer);
    if (real)
        real(server);
}

const char* cupsServer(void)
{
    OM7_REAL(cupsServer);
    return real ? real() : "localhost";
}

int ippPort(void)
{
    OM7_REAL(ippPort);
    return real ? real() : 631;
}

http_encryption_t cupsEncryption(void)
{
    OM7_REAL(cupsEncryption);
    return real ? real() : HTTP_ENCRYPTION_IF_REQUESTED;
}

// Exported from the program (see CMakeLists.txt), so that it also stands in
// for libcups's own calls: the connection libcups makes for itself
// (CUPS_HTTP_DEFAULT, used inside cupsGetNamedDest and by Qt's print
// dialog) would wait 30 s to connect and 60 s for each answer, asking
// nobody. Each gets our timeout, and gives up when it runs out; on a thread
// whose own connection found the service silent, none is made at all.
http_t* httpConnect2(const char* host, int port, http_addrlist_t* addrlist, int family, http_encryption_t encryption,
                     int blocking, int msec, int* cancel)
{
    OM7_REAL(httpConnect2);
    if (!real) {
        errno = ELIBACC; // no library, no print service
        return nullptr;
    }
    if (cupsThreadGaveUp()) {
        errno = ETIMEDOUT;
        return nullptr;
    }
    const int bound = cupsTimeoutMs();
    http_t* http =
        real(host, port, addrlist, family, encryption, blocking, msec > 0 && msec < bound ? msec : bound, cancel);
    if (http)
        httpSetTimeout(
            http, bound / 1000.0, [](http_t*, void*) { return 0; }, nullptr);
    return http;
}

// Also exported, for the same reason one level down: every connect libcups
// makes, the reconnects inside a request (httpReconnect2) included, ends
// here. Against a Unix socket whose backlog is full, the connect fails with
// EAGAIN and the poll after it returns at once with a hang-up; libcups
// 2.4.2 gives up there, but 2.4.10 asks the socket for its error, finds
// none and takes it as connected. Each request then writes to a socket that
// never connected, fails, reconnects the same way and tries again, without
// end and without a wait that could time out. A socket without a peer is no
// connection: here it fails as "try again", as with the older libcups.
http_addrlist_t* httpAddrConnect2(http_addrlist_t* addrlist, int* sock, int msec, int* cancel)
{
    OM7_REAL(httpAddrConnect2);
    if (!real) {
        errno = ELIBACC;
        return nullptr;
    }
    if (cupsThreadGaveUp()) {
        errno = ETIMEDOUT;
        return nullptr;
    }
    const int bound = cupsTimeoutMs();
    http_addrlist_t* const connected = real(addrlist, sock, msec > 0 && msec < bound ? msec : bound, cancel);
    if (connected && sock && *sock >= 0) {
        sockaddr_storage peer{};
        socklen_t size = sizeof(peer);
        if (::getpeername(*sock, reinterpret_cast<sockaddr*>(&peer), &size) != 0 && errno == ENOTCONN) {
            ::close(*sock);
            *sock = -1;
            errno = EAGAIN;
            return nullptr;
        }
    }
    return connected;
}

void httpSetTimeout(http_t* http, double timeout, http_timeout_cb_t cb, void* user_data)
{
    OM7_REAL(httpSetTimeout);
    if (real)
        real(http, timeout, cb, user_data);
}

int httpGetFd(http_t* http)
{
    OM7_REAL(httpGetFd);
    return real ? real(http) : -1;
}

void httpClose(http_t* http)
{
    OM7_REAL(httpClose);
    if (real)
        real(http);
}

} // extern "C"
