#pragma once

// Runs om7tool (OM7TOOL_PATH, set by the test's CMake) and collects what it
// printed, for the command-line tests.
#include <QByteArray>
#include <QProcess>
#include <QStringList>

struct Run {
    int status = -1; // -1 when the tool crashed or hung
    QByteArray out;
    QByteArray err;
};

inline Run Tool(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(OM7TOOL_PATH), args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
