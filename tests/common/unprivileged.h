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

// Opens a test that sets up files of two owners as root and runs om7tool as
// the unprivileged user `nobody`: skipped unless run as root (`needsRoot`
// says what needs it), failed when that user cannot run om7tool.
#define OM7_AS_ROOT_WITH_NOBODY(nobody, needsRoot)                                                                     \
    if (::geteuid() != 0) {                                                                                            \
        QSKIP(needsRoot);                                                                                              \
    }                                                                                                                  \
    const UnprivilegedTool nobody;                                                                                     \
    if (!nobody.isReady()) {                                                                                           \
        QFAIL(qPrintable(nobody.why()));                                                                               \
    }                                                                                                                  \
    static_assert(true)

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
    // A folder "folder" made in this place by the tests' own user (root's,
    // for a file of the unprivileged user's in a folder they may not write
    // once its mode is set); empty when it cannot be made.
    QString makeFolder() const
    {
        const QString folder = filePath(QStringLiteral("folder"));
        return QDir().mkdir(folder) ? folder : QString();
    }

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
