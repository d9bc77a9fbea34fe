// Preloaded into a program under test (LD_PRELOAD): records every call that
// makes a save durable, one line each, appended to the file that
// OM7_SYNCLOG names, after the call succeeded:
//   fsync-file PATH | fsync-dir PATH | syncfs PATH | rename FOLDER NAME FROM
// so that a test can see that each rename had its file synced before it and
// its folder synced after it.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string pathOf(int fd)
{
    if (fd == AT_FDCWD) {
        char cwd[PATH_MAX];
        return ::getcwd(cwd, sizeof cwd) ? cwd : "?";
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "?";
}

void record(const std::string& line)
{
    const char* log = std::getenv("OM7_SYNCLOG");
    if (!log)
        return;
    const int saved = errno;
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        const std::string text = line + '\n';
        [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
        ::close(fd);
    }
    errno = saved;
}

void recordSync(const char* call, int fd)
{
    struct stat st {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    record(std::string(call) + (folder ? "-dir " : "-file ") + pathOf(fd));
}

// FOLDER NAME FROM for a rename of FROM onto NAME, both relative to a folder.
void recordRename(int fromFd, const char* from, int toFd, const char* to)
{
    std::string target = to[0] == '/' ? to : pathOf(toFd) + "/" + to;
    std::string source = from[0] == '/' ? from : pathOf(fromFd) + "/" + from;
    const std::size_t slash = target.rfind('/');
    record("rename " + target.substr(0, slash) + " " + target.substr(slash + 1) + " " +
           source.substr(source.rfind('/') + 1));
}

template <typename F> F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    const int result = next(fd);
    if (result == 0)
        recordSync("fsync", fd);
    return result;
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    const int result = next(fd);
    if (result == 0)
        recordSync("fsync", fd);
    return result;
}

int syncfs(int fd)
{
    static const auto next = real<int (*)(int)>("syncfs");
    const int result = next(fd);
    if (result == 0)
        record("syncfs " + pathOf(fd));
    return result;
}

int rename(const char* from, const char* to)
{
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    const int result = next(from, to);
    if (result == 0)
        recordRename(AT_FDCWD, from, AT_FDCWD, to);
    return result;
}

int renameat(int fromFd, const char* from, int toFd, const char* to)
{
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = next(fromFd, from, toFd, to);
    if (result == 0)
        recordRename(fromFd, from, toFd, to);
    return result;
}

int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned flags)
{
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const int result = next(fromFd, from, toFd, to, flags);
    if (result == 0)
        recordRename(fromFd, from, toFd, to);
    return result;
}
}
