#pragma once

// A tiny filesystem of its own (tmpfs) mounted in a private temporary folder,
// for real "no space left on device" faults. Needs root; isMounted() says
// whether it worked, why() why not.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <unistd.h>

class SmallFilesystem {
public:
    explicit SmallFilesystem(int kilobytes)
    {
        if (!dir_.isValid()) {
            why_ = QStringLiteral("no temporary folder");
            return;
        }
        if (::geteuid() != 0) {
            why_ = QStringLiteral("mounting a small filesystem needs root");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1k,mode=0777").arg(kilobytes), QStringLiteral("om7-small"), dir_.path()});
        mounted_ = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        if (!mounted_)
            why_ = QStringLiteral("mount failed: ") + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
    }

    ~SmallFilesystem()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), dir_.path()});
    }

    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool isMounted() const { return mounted_; }
    QString why() const { return why_; }
    QString filePath(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    QString path() const { return dir_.path(); }

    // Fills what is left with one file, so that the next write fails.
    bool fill() const
    {
        QFile f(filePath(QStringLiteral("filler")));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush()) {
        }
        return true;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_;
};
