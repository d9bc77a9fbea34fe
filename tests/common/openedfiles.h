#pragma once

// The kernel's account of the files opened or read in a folder (inotify),
// for the tests that show a list of files is made without reading them.
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <unistd.h>

class OpenedFiles {
public:
    explicit OpenedFiles(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenedFiles()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    bool isWatching() const { return fd_ >= 0; }

    // The files (not folders) opened or read since the last call, each
    // named once.
    QStringList take()
    {
        QStringList opened;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (!(event->mask & IN_ISDIR) && event->len)
                    opened << QString::fromLocal8Bit(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        opened.removeDuplicates();
        return opened;
    }

private:
    int fd_;
};
