// Preloaded into a program under test (LD_PRELOAD), as another writer in the
// same folder who is quick:
// - OM7_PLANTLOG=FILE: the first time the program creates a hidden file, a
//   file of that name is made first, and its name written to FILE. A program
//   that creates its temporary files exclusively then picks another name.
// - OM7_SWAPIN=FILE: just before the program's first rename of a hidden
//   file, a hard link of FILE takes the hidden name. A program that checks
//   what it renamed then says so.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool planted = false;

using OpenAt = int (*)(int, const char*, int, ...);

OpenAt realOpenAt(const char* name)
{
    return reinterpret_cast<OpenAt>(::dlsym(RTLD_NEXT, name));
}

void plant(OpenAt next, int folderFd, const char* path)
{
    const char* log = std::getenv("OM7_PLANTLOG");
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    if (planted || !log || base[0] != '.')
        return;
    planted = true;
    const int saved = errno;
    const int fd = next(folderFd, path, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, "planted", 7);
        ::close(fd);
        const int out = next(AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out >= 0) {
            const std::string line = std::string(base) + '\n';
            [[maybe_unused]] const ssize_t m = ::write(out, line.data(), line.size());
            ::close(out);
        }
    }
    errno = saved;
}

int openAt(const char* symbol, int folderFd, const char* path, int flags, va_list args)
{
    static const OpenAt next = realOpenAt(symbol);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE))
        mode = static_cast<mode_t>(va_arg(args, int));
    if (flags & O_CREAT)
        plant(next, folderFd, path);
    return next(folderFd, path, flags, mode);
}

using RenameAt2 = int (*)(int, const char*, int, const char*, unsigned);

bool swapped = false;

void swapIn(int folderFd, const char* from)
{
    const char* file = std::getenv("OM7_SWAPIN");
    const char* base = std::strrchr(from, '/');
    base = base ? base + 1 : from;
    if (swapped || !file || base[0] != '.')
        return;
    swapped = true;
    const int saved = errno;
    static const auto next = reinterpret_cast<RenameAt2>(::dlsym(RTLD_NEXT, "renameat2"));
    if (::linkat(AT_FDCWD, file, folderFd, ".swap-in", 0) == 0)
        next(folderFd, ".swap-in", folderFd, from, 0);
    errno = saved;
}

} // namespace

extern "C" {

int renameat(int fromFd, const char* from, int toFd, const char* to)
{
    static const auto next =
        reinterpret_cast<int (*)(int, const char*, int, const char*)>(::dlsym(RTLD_NEXT, "renameat"));
    swapIn(fromFd, from);
    return next(fromFd, from, toFd, to);
}

int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned flags)
{
    static const auto next = reinterpret_cast<RenameAt2>(::dlsym(RTLD_NEXT, "renameat2"));
    swapIn(fromFd, from);
    return next(fromFd, from, toFd, to, flags);
}

int openat(int folderFd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openAt("openat", folderFd, path, flags, args);
    va_end(args);
    return fd;
}

int openat64(int folderFd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = openAt("openat64", folderFd, path, flags, args);
    va_end(args);
    return fd;
}

} // extern "C"
