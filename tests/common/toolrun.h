#pragma once

// Runs a program of ours and collects what it printed, for the command-line
// tests. tool() runs om7tool (OM7TOOL_PATH, set by the test's CMake).
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct Run {
    int status = -1; // -1 when the program crashed or hung
    QByteArray out;
    QByteArray err;
};

// `input` goes to standard input (then closed); `outputFile`, if given,
// takes standard output instead of the pipe.
inline Run launch(const QString& program, const QStringList& args,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                  const QByteArray& input = {}, const QString& outputFile = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!outputFile.isEmpty())
        p.setStandardOutputFile(outputFile);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The environment with `library` preloaded into the program (LD_PRELOAD).
// A sanitized build wants its runtime loaded first; our preloaded helpers
// are built without one, so that check is off.
inline QProcessEnvironment withPreloaded(const QString& library,
                                         QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    env.insert(QStringLiteral("LD_PRELOAD"), library);
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    return env;
}

#ifdef OM7TOOL_PATH
inline Run tool(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    return launch(QStringLiteral(OM7TOOL_PATH), args, env);
}

inline Run toolWithInput(const QStringList& args, const QByteArray& input, const QString& outputFile = {})
{
    return launch(QStringLiteral(OM7TOOL_PATH), args, QProcessEnvironment::systemEnvironment(), input, outputFile);
}
#endif

// The tool's own lines on stderr; Qt may add its own warnings about the
// environment (a missing XDG_RUNTIME_DIR when run as root).
inline QList<QByteArray> toolLines(const QByteArray& err)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : err.split('\n')) {
        if (line.startsWith("om7tool"))
            lines << line;
    }
    return lines;
}
