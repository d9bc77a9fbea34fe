#pragma once

// A filesystem that is full: a small tmpfs mounted on a folder of the
// test's own and filled up, unmounted when the object goes. Mounting needs
// root (as in CI); elsewhere available() is false and why() says so.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

class FullFilesystem {
public:
    FullFilesystem()
    {
        if (!dir_.isValid()) {
            why_ = QStringLiteral("no temporary folder");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=1m,mode=0755"), QStringLiteral("om7-test"),
                                              dir_.path()});
        mounted_ = mount.waitForFinished(30000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        if (!mounted_)
            why_ = QStringLiteral("cannot mount a small tmpfs here (needs root): ")
                   + QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
    }
    ~FullFilesystem()
    {
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {dir_.path()});
    }

    bool available() const { return mounted_; }
    const QString& why() const { return why_; }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    // Takes every free byte; call once the files the test needs are there.
    bool fill()
    {
        QFile filler(filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
        return true;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_;
};
