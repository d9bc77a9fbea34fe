#pragma once

// A print service of the test's own: cupsd with its server root, socket,
// spool and logs in a temporary folder, never the machine's. CUPS_SERVER
// points this process and the programs it starts at it. Queues are raw and
// write into the folder; every document handed over stays in the spool.
// Stopped by its PID, at the latest when the fixture goes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>
#include <sys/prctl.h>

#include <csignal>

#include <memory>

class PrivateCups {
public:
    ~PrivateCups() { stop(); }

    // False, with the reason in `why`, when no cupsd can run here.
    bool start(QString& why)
    {
        const QString cupsd = find(QStringLiteral("cupsd"));
        if (cupsd.isEmpty() || find(QStringLiteral("lpadmin")).isEmpty()) {
            why = QStringLiteral("cupsd and lpadmin (cups, cups-client) are not installed");
            return false;
        }
        dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/om7-cups-XXXXXX"));
        if (!dir_->isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        const QString root = dir_->path();
        for (const char* sub : {"spool", "tmp", "cache", "state", "log", "ppd", "out"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // The jobs run as lp, which writes the queues' output here.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        QFile::setPermissions(root + QStringLiteral("/out"), QFileDevice::Permissions(0x7777));
        socket_ = root + QStringLiteral("/cups.sock");
        write(root + QStringLiteral("/cupsd.conf"),
              "Listen " + socket_.toUtf8() +
                  "\n"
                  "LogLevel debug\nWebInterface No\nBrowsing No\nPreserveJobFiles Yes\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        const QByteArray r = root.toUtf8();
        write(root + QStringLiteral("/cups-files.conf"), "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nTempDir " +
                                                             r + "/tmp\nCacheDir " + r + "/cache\nStateDir " + r +
                                                             "/state\nErrorLog " + r + "/log/error_log\nAccessLog " +
                                                             r + "/log/access_log\nPageLog " + r +
                                                             "/log/page_log\nFileDevice Yes\nUser lp\nGroup lp\n"
                                                             "SystemGroup root\n");

        qputenv("CUPS_SERVER", socket_.toUtf8());
        cupsSetServer(socket_.toUtf8().constData()); // libcups may have read the old one already
        return launch(why);
    }

    // Starts the service again after stop(), with its queues and jobs.
    bool restart()
    {
        stop();
        QString why;
        return dir_ && launch(why);
    }

    // Ends the service by its PID; the socket stays pointed at, so clients
    // now find no service.
    void stop()
    {
        if (!cupsd_ || cupsd_->state() == QProcess::NotRunning)
            return;
        resume();
        cupsd_->terminate();
        if (!cupsd_->waitForFinished(10000)) {
            cupsd_->kill();
            cupsd_->waitForFinished(5000);
        }
    }

    // Stops the service without ending it (SIGSTOP): it keeps its socket,
    // takes connections and answers nothing, as a wedged one does.
    void pause()
    {
        if (cupsd_ && cupsd_->state() == QProcess::Running)
            ::kill(static_cast<pid_t>(cupsd_->processId()), SIGSTOP);
    }
    void resume()
    {
        if (cupsd_ && cupsd_->state() == QProcess::Running)
            ::kill(static_cast<pid_t>(cupsd_->processId()), SIGCONT);
    }

    // A queue accepting jobs, writing them into the folder; the first one
    // added is the default. With a paper ("Letter", "A4") it is a PDF
    // printer of that paper, else a raw queue.
    bool addQueue(const QString& name, const QString& paper = QString())
    {
        const QString device = QStringLiteral("file://") + dir_->path() + QStringLiteral("/out/") + name;
        QStringList args{QStringLiteral("-p"), name, QStringLiteral("-v"), device, QStringLiteral("-E")};
        if (paper.isEmpty()) {
            args << QStringLiteral("-m") << QStringLiteral("raw");
        } else {
            const QString ppd = dir_->path() + QStringLiteral("/") + name + QStringLiteral(".ppd");
            write(ppd, ppdText(paper.toLatin1()));
            args << QStringLiteral("-P") << ppd;
        }
        if (Run(QStringLiteral("lpadmin"), args) != 0)
            return false;
        if (!haveDefault_) {
            haveDefault_ = Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name}) == 0;
            return haveDefault_;
        }
        return true;
    }

    // A program of the client tools (lpadmin, cupsreject, ...) run against
    // this service; its exit status, -1 when it did not finish.
    int Run(const QString& program, const QStringList& args) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(find(program), args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
            return -1;
        lastOutput_ = p.readAll();
        return p.exitCode();
    }
    const QByteArray& lastOutput() const { return lastOutput_; }

    // The document of job `id` as the service received it.
    QByteArray document(int id) const
    {
        QFile file(dir_->path() + QStringLiteral("/spool/d%1-001").arg(id, 5, 10, QLatin1Char('0')));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString documentPath(int id) const
    {
        return dir_->path() + QStringLiteral("/spool/d%1-001").arg(id, 5, 10, QLatin1Char('0'));
    }

    // A job's name and copies as the service holds them; empty when it
    // holds no such job.
    struct Job {
        QString name;
        QString queue;
        int copies = 0;
        int state = 0; // job-state: 3 pending ... 7 canceled, 9 completed
    };
    Job job(int id) const
    {
        Job found;
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = "ipp://localhost/jobs/" + QByteArray::number(id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        http_t* http = connection();
        ipp_t* response = http ? cupsDoRequest(http, request, "/jobs/") : nullptr;
        httpClose(http);
        if (!response)
            qWarning("get-job-attributes %d: %s", id, cupsLastErrorString());
        if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
            if (ipp_attribute_t* a = ippFindAttribute(response, "job-name", IPP_TAG_NAME))
                found.name = QString::fromUtf8(ippGetString(a, 0, nullptr));
            if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
                found.copies = ippGetInteger(a, 0);
            if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
                found.state = ippGetInteger(a, 0);
            if (ipp_attribute_t* a = ippFindAttribute(response, "job-printer-uri", IPP_TAG_URI))
                found.queue = QString::fromUtf8(ippGetString(a, 0, nullptr)).section(u'/', -1);
        }
        ippDelete(response);
        return found;
    }

    // How many jobs the service knows, finished ones included.
    int jobCount() const { return jobIds().size(); }

    // The ids of the jobs on `queue` (every queue when empty), finished
    // ones included.
    QList<int> jobIds(const QString& queue = QString()) const
    {
        http_t* http = connection();
        cups_job_t* jobs = nullptr;
        const int n = http ? cupsGetJobs2(http, &jobs, queue.isEmpty() ? nullptr : queue.toUtf8().constData(), 0,
                                          CUPS_WHICHJOBS_ALL)
                           : 0;
        QList<int> ids;
        for (int i = 0; i < n; ++i)
            ids << jobs[i].id;
        cupsFreeJobs(n, jobs);
        httpClose(http);
        return ids;
    }

    QString folder() const { return dir_ ? dir_->path() : QString(); }

private:
    // A connection of the test's own: the program under test may point
    // this thread's libcups elsewhere.
    http_t* connection() const
    {
        return httpConnect2(socket_.toUtf8().constData(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                            1, 10000, nullptr);
    }

    bool launch(QString& why)
    {
        const QString root = dir_->path();
        cupsd_ = std::make_unique<QProcess>();
        cupsd_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        cupsd_->setStandardOutputFile(QProcess::nullDevice());
        // Goes with the test, should the test itself crash.
        cupsd_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        cupsd_->start(find(QStringLiteral("cupsd")),
                      {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                       QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        if (!cupsd_->waitForStarted(10000)) {
            why = QStringLiteral("cupsd did not start");
            return false;
        }
        for (int i = 0; i < 200; ++i) {
            if (QFile::exists(socket_) && Run(QStringLiteral("lpstat"), {QStringLiteral("-r")}) == 0)
                return true;
            if (cupsd_->state() == QProcess::NotRunning)
                break;
            QThread::msleep(50);
        }
        why = QStringLiteral("cupsd did not answer; see ") + root + QStringLiteral("/log/error_log");
        return false;
    }
    static QString find(const QString& program)
    {
        return QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                        QStringLiteral("/sbin"), QStringLiteral("/bin")});
    }
    // A PDF printer's description with Letter and A4, `paper` the default.
    static QByteArray ppdText(const QByteArray& paper)
    {
        QByteArray ppd = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                         "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"OM7TEST.PPD\"\n"
                         "*Manufacturer: \"Test\"\n*Product: \"(Test PDF)\"\n*ModelName: \"Test PDF\"\n"
                         "*ShortNickName: \"Test PDF\"\n*NickName: \"Test PDF printer\"\n"
                         "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
                         "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
                         "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
                         "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n";
        const struct {
            const char* name;
            const char* size;
            const char* area;
        } papers[] = {{"Letter", "612 792", "18 36 594 756"}, {"A4", "595 842", "18 36 577 806"}};
        for (const char* key : {"PageSize", "PageRegion"}) {
            ppd += QByteArray("*OpenUI *") + key + ": PickOne\n*OrderDependency: 10 AnySetup *" + key + "\n*Default" +
                   key + ": " + paper + "\n";
            for (const auto& p : papers)
                ppd += QByteArray("*") + key + " " + p.name + ": \"<</PageSize[" + p.size + "]>>setpagedevice\"\n";
            ppd += QByteArray("*CloseUI: *") + key + "\n";
        }
        ppd += "*DefaultImageableArea: " + paper + "\n*DefaultPaperDimension: " + paper + "\n";
        for (const auto& p : papers)
            ppd += QByteArray("*ImageableArea ") + p.name + ": \"" + p.area + "\"\n*PaperDimension " + p.name + ": \"" +
                   p.size + "\"\n";
        return ppd;
    }
    static void write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> cupsd_;
    QString socket_;
    bool haveDefault_ = false;
    mutable QByteArray lastOutput_;
};
