// The references for om7tool's text commands: a plain C++ process (the
// standard library, nothing of ours) that prints one line; with --read FILE
// one that reads FILE's 76 bytes first; and with --write FILE one that
// stores 76 bytes as durably as a settings file is stored: written beside
// FILE, synced, renamed over it, its folder synced.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool writeDurably(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string temp = target + ".tmp";
    unsigned char bytes[76];
    std::memset(bytes, 0, sizeof bytes);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0)
        ::close(dir);
    return synced;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0)
        return writeDurably(argv[2]) ? 0 : 1;
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) {
        // As plain C++ reads a file.
        char bytes[76] = {};
        std::ifstream file(argv[2], std::ios::binary);
        if (!file.read(bytes, sizeof bytes) && !file.eof())
            return 1;
        std::cout << "CTIndex=" << static_cast<unsigned>(static_cast<unsigned char>(bytes[0])) << '\n';
        return std::cout.flush() ? 0 : 1;
    }
    std::cout << "om7tool 1.3.0\n";
    return std::cout.flush() ? 0 : 1;
}
