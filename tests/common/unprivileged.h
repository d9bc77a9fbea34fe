#pragma once

// om7tool run as an unprivileged user (nobody through setpriv when the tests
// run as root), in a folder that user may use: root ignores read-only bits,
// so refusals of read-only files can only be shown this way.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

#include "toolrun.h"

class UnprivilegedTool {
public:
    UnprivilegedTool() : dir_(QDir::tempPath() + QStringLiteral("/om7-nobody-XXXXXX"))
    {
        if (!dir_.isValid()) {
            why_ = QStringLiteral("no temporary folder");
            return;
        }
        QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7777));
        if (::geteuid() == 0) {
            if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
                why_ = QStringLiteral("setpriv is needed to drop root");
                return;
            }
            prefix_ = {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                       QStringLiteral("--clear-groups")};
        }
        // Copies of the tool and its drawing helper: the build tree may lie
        // where the unprivileged user cannot reach it.
        const QString bin = QStringLiteral(OM7TOOL_PATH);
        for (const QString& name : {QStringLiteral("om7tool"), QStringLiteral("om7tool-draw")}) {
            const QString from = QFileInfo(bin).dir().filePath(name);
            const QString to = filePath(name);
            if (!QFile::copy(from, to) ||
                !QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ExeOther | QFileDevice::ReadOther)) {
                why_ = QStringLiteral("cannot copy ") + from;
                return;
            }
        }
        ready_ = true;
    }

    bool isReady() const { return ready_; }
    QString why() const { return why_; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    Run run(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) const
    {
        if (prefix_.isEmpty())
            return launch(filePath(QStringLiteral("om7tool")), args, env);
        return launch(QStringLiteral("setpriv"), prefix_ + QStringList{filePath(QStringLiteral("om7tool"))} + args,
                      env);
    }

private:
    QTemporaryDir dir_;
    QStringList prefix_;
    QString why_;
    bool ready_ = false;
};
