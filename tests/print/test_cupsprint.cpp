// Printing to real print queues of a private print service: what the
// service received, and the outcome the program reports, through the
// printer sink, the main window and om7tool print.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QPrintDialog>
#include "fileicons.h"
#include "qtprinting.h"
#include "qtworkarounds.h"
#include <QPrinter>
#include <QtTest>

#include <QElapsedTimer>
#include <QProgressDialog>

#include <atomic>

#include <poll.h>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QBuffer>
#include <QPdfWriter>

#include "cupsjob.h"
#include "pagewriter.h"
#include "defaultsheet.h"
#include "pdfpages.h"
#include "printersink.h"
#include "privatecups.h"
#include "scripteddesktop.h"
#include "settingsfileqt.h"
#include "sheet.h"
#include "toolrun.h"
#include "windowfixture.h"
#include "xrom7km.h"

namespace {

const QString kTitle = QStringLiteral("XR OM7000 switch settings - UNTITLED.OM7");
const QString kCompleted = QStringLiteral("information [OK] Switch settings printout completed.");
const QString kFailed = QStringLiteral("error [Cancel] Error printing to Windows printer - printout aborted!");

// Every job of the print service that printed sheets: its document is a
// PDF of `pages` pages holding the sheet's words.
void checkDocument(const PrivateCups& cups, int id, int pages)
{
    const QByteArray pdf = cups.document(id);
    QVERIFY2(pdf.startsWith("%PDF-"), qPrintable(QStringLiteral("job %1 has no PDF").arg(id)));
    QCOMPARE(pdfPageCount(cups.documentPath(id)), pages);
    if (havePdfToText()) {
        const QByteArray text = pdfToText({QStringLiteral("-layout")}, cups.documentPath(id));
        QVERIFY(text.contains("Switch #1:"));
        QVERIFY(text.contains("Section 3: Setting Values, cont."));
    }
}

// A listening socket that takes no connection, standing in for a print
// service: a Unix one whose one place in the backlog is taken (a connect
// finds it full), or a TCP one whose connections the kernel completes and
// nobody reads, optionally with its backlog full too (a connect waits).
class DeafSocket {
public:
    enum Kind { UnixFull, Tcp, TcpFull };

    DeafSocket(Kind kind, const QString& folder)
    {
        if (kind == UnixFull) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(folder + QStringLiteral("/deaf.sock"));
            qstrncpy(address.sun_path, path.constData(), sizeof(address.sun_path));
            listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            ::listen(listener_, 0);
            server_ = QString::fromLocal8Bit(path);
            fill(AF_UNIX, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            ::listen(listener_, 0);
            socklen_t size = sizeof(address);
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
            server_ = QStringLiteral("127.0.0.1:%1").arg(ntohs(address.sin_port));
            if (kind == TcpFull)
                fill(AF_INET, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        }
    }
    ~DeafSocket()
    {
        for (int fd : fillers_)
            ::close(fd);
        ::close(listener_);
    }
    QString server() const { return server_; }

private:
    void fill(int family, const sockaddr* address, socklen_t size)
    {
        for (int i = 0; i < 2; ++i) {
            const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, address, size);
            fillers_ << fd;
        }
        QThread::msleep(50); // the handshakes are done
    }

    int listener_ = -1;
    QList<int> fillers_;
    QString server_;
};

// A go-between for the print service that loses the reply to the first
// request of one IPP operation passing through it (5 Create-Job, 6
// Send-Document), as a network can: the service did it, the client never
// hears so. Everything else passes both ways.
class ReplyLost {
public:
    ReplyLost(const QString& folder, const QString& service, char operation)
    {
        // IPP/2.0 and the operation, after the headers or a chunk's size.
        operation_ = QByteArray("\r\n\x02\x00\x00", 5) + operation;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_ = QFile::encodeName(folder + QStringLiteral("/lossy.sock"));
        qstrncpy(address.sun_path, path_.constData(), sizeof(address.sun_path));
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listener_, 8);
        service_ = QFile::encodeName(service);
        ::pipe(wake_);
        thread_ = std::thread([this] { run(); });
    }
    ~ReplyLost()
    {
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], "x", 1);
        thread_.join();
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    QString server() const { return QFile::decodeName(path_); }
    // A reply was lost.
    bool lost() const { return lost_; }

private:
    void run()
    {
        struct Pair {
            int client, service;
            QByteArray seen;
            bool deaf = false;
        };
        std::vector<Pair> pairs;
        for (;;) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.service, POLLIN, 0});
            }
            ::poll(fds.data(), fds.size(), -1);
            if (fds[0].revents)
                break;
            if (fds[1].revents) {
                const int client = ::accept(listener_, nullptr, nullptr);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                qstrncpy(address.sun_path, service_.constData(), sizeof(address.sun_path));
                const int service = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                ::connect(service, reinterpret_cast<sockaddr*>(&address), sizeof(address));
                pairs.push_back({client, service, {}, false});
                continue;
            }
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                Pair& p = pairs[i];
                char buffer[65536];
                bool closed = false;
                if (fds[2 + 2 * i].revents) {
                    const ssize_t n = ::read(p.client, buffer, sizeof(buffer));
                    closed = n <= 0;
                    if (n > 0) {
                        // An IPP/2.0 request of that operation.
                        p.seen.append(buffer, n);
                        if (!lost_ && p.seen.contains(operation_))
                            p.deaf = lost_ = true;
                        ::send(p.service, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
                    }
                }
                if (fds[3 + 2 * i].revents) {
                    const ssize_t n = ::read(p.service, buffer, sizeof(buffer));
                    closed = closed || n <= 0;
                    if (n > 0 && !p.deaf)
                        ::send(p.client, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
                }
                if (closed) {
                    ::close(p.client);
                    ::close(p.service);
                    pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
        }
        for (const Pair& p : pairs) {
            ::close(p.client);
            ::close(p.service);
        }
    }

    std::atomic<bool> lost_{false};
    QByteArray operation_;
    QByteArray path_;
    QByteArray service_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// How often the event loop came round while something ran, and the longest
// it stayed away.
class LoopWatch : public QObject {
public:
    LoopWatch()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            longest_ = std::max(longest_, since_.restart());
            ++ticks_;
        });
        timer_.start(20);
        since_.start();
    }
    qint64 longestGap() { return std::max(longest_, since_.elapsed()); }
    int ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
    int ticks_ = 0;
};

// One sheet as a PDF, as the sink makes it.
struct PdfBytes {
    QByteArray bytes;
    PdfBytes()
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        PageWriter pages;
        if (pages.begin(writer)) {
            for (const std::string& line : defaultSheet())
                pages.writeLine(line);
            pages.end();
        }
    }
};

} // namespace

class TestCupsPrint : public QObject, public WindowFixture {
    Q_OBJECT

private:
    PrivateCups cups;
    bool running = false;

    void print()
    {
        desktop->printerChoices << true;
        form->findChild<QAction*>(QStringLiteral("Print1"))->trigger();
    }

    // The window prints through the real sink, onto the queue the dialog
    // chose.
    void realSinkOn(const QString& queue)
    {
        desktop->onPrinterChosen = [queue](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setPrinterName(queue);
        };
        desktop->makeSink = [](QPrinter& printer) -> std::unique_ptr<LineSink> {
            return std::make_unique<PrinterSink>(printer);
        };
    }

    // The window prints onto q through `real`'s own sink, and the service
    // wedges (is paused) as the print dialog closes.
    void wedgeOnceChosen(QtPrinting& real)
    {
        desktop->onPrinterChosen = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setPrinterName(QStringLiteral("q"));
            cups.pause();
        };
        desktop->makeSink = [&real](QPrinter& printer) { return real.printerSinkFor(printer); };
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        if (!cups.start(why))
            QSKIP(qPrintable(why));
        QVERIFY(cups.addQueue(QStringLiteral("q")));
        QVERIFY(cups.addQueue(QStringLiteral("other")));
        QVERIFY2(cups.addQueue(QStringLiteral("letter"), QStringLiteral("Letter")), cups.lastOutput().constData());
        running = true;
    }

    void init()
    {
        if (!running) // a test before stopped the service
            QSKIP("the print service was stopped by an earlier test");
        cups.resume(); // should a test before have failed with it paused
        qunsetenv("OM7_CUPS_TIMEOUT_MS");
        QVERIFY(startWindow());
        QCOMPARE(cups.Run(QStringLiteral("cupsaccept"), {QStringLiteral("q"), QStringLiteral("other")}), 0);
    }
    void cleanup()
    {
        qunsetenv("OM7_CUPS_HOLD");
        stopWindow();
    }

    void sinkJobIsAcceptedWithTitleAndCopies()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QStringLiteral("other"));
        QCOMPARE(printer.outputFormat(), QPrinter::NativeFormat);
        printer.setDocName(kTitle);
        printer.setCopyCount(2);
        PrinterSink sink(printer);
        const int before = cups.jobCount();
        QVERIFY2(writeSheet(sink, defaultSheet()), qPrintable(sink.error()));
        QVERIFY(sink.jobId() > 0);
        QCOMPARE(cups.jobCount(), before + 1);
        const PrivateCups::Job job = cups.job(sink.jobId());
        QCOMPARE(job.name, kTitle);
        QCOMPARE(job.queue, QStringLiteral("other"));
        QCOMPARE(job.copies, 2);
        checkDocument(cups, sink.jobId(), 3);
    }

    void sinkRefusedJobIsAFailure()
    {
        QCOMPARE(cups.Run(QStringLiteral("cupsreject"), {QStringLiteral("q")}), 0);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QStringLiteral("q"));
        PrinterSink sink(printer);
        const int before = cups.jobCount();
        QVERIFY(!writeSheet(sink, defaultSheet()));
        QVERIFY(sink.jobId() == 0);
        QVERIFY2(sink.error().contains(QStringLiteral("refused")), qPrintable(sink.error()));
        QCOMPARE(cups.jobCount(), before);

        QCOMPARE(cups.Run(QStringLiteral("cupsaccept"), {QStringLiteral("q")}), 0);
        QVERIFY2(writeSheet(sink, defaultSheet()), qPrintable(sink.error()));
        checkDocument(cups, sink.jobId(), 3);
    }

    // Qt's print dialog leaves the queue's options where queueOptions reads
    // them (the print engine's PPK_CupsOptions), pages per sheet included.
    void dialogLeavesQueueOptions()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QStringLiteral("q"));
        QPrintDialog dialog(&printer);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                          QAbstractPrintDialog::PrintCollateCopies);
        QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        const QStringList options = QtWorkarounds::queueOptions(printer);
        QCOMPARE(options.size() % 2, 0);
        const qsizetype numberUp = options.indexOf(QStringLiteral("number-up"));
        QVERIFY2(numberUp >= 0 && numberUp % 2 == 0 && numberUp + 1 < options.size(),
                 qPrintable(QStringLiteral("Qt's print dialog left no queue options in PPK_CupsOptions: ") +
                            options.join(u' ')));
        QCOMPARE(options.at(numberUp + 1), QStringLiteral("1"));
    }

    void windowPrintsToTheQueue()
    {
        realSinkOn(QStringLiteral("q"));
        const int before = cups.jobCount();
        print();
        QCOMPARE(desktop->log, (QStringList{QStringLiteral("print dialog -> printer"), kCompleted}));
        QCOMPARE(cups.jobCount(), before + 1);
        const QList<int> ids = cups.jobIds(QStringLiteral("q"));
        const int last = *std::max_element(ids.begin(), ids.end());
        QCOMPARE(cups.job(last).name, kTitle);
        checkDocument(cups, last, 3);
    }

    void windowReportsARefusedJob()
    {
        realSinkOn(QStringLiteral("q"));
        QCOMPARE(cups.Run(QStringLiteral("cupsreject"), {QStringLiteral("q")}), 0);
        const int before = cups.jobCount();
        print();
        QCOMPARE(desktop->log, (QStringList{QStringLiteral("print dialog -> printer"), kFailed}));
        QCOMPARE(cups.jobCount(), before);

        // Accepting again, the next Print works.
        QCOMPARE(cups.Run(QStringLiteral("cupsaccept"), {QStringLiteral("q")}), 0);
        desktop->log.clear();
        print();
        QCOMPARE(desktop->log, (QStringList{QStringLiteral("print dialog -> printer"), kCompleted}));
        QCOMPARE(cups.jobCount(), before + 1);
    }

    // A job per file, a folder's files by name.
    void toolPrintsEveryFile()
    {
        const QString fleet = dir->filePath(QStringLiteral("fleet"));
        QVERIFY(QDir().mkpath(fleet));
        const QString a = fleet + QStringLiteral("/a.om7");
        const QString b = fleet + QStringLiteral("/b.om7");
        Configuration c;
        LoadDefaults(c);
        QVERIFY(writeSettingsFile(b, c));
        QVERIFY(writeSettingsFile(a, c));
        const int before = cups.jobCount();
        const Run r = tool({QStringLiteral("print"), fleet, QStringLiteral("-P"), QStringLiteral("other")});
        QCOMPARE(r.status, 0);
        QCOMPARE(cups.jobCount(), before + 2);
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const QString file = i == 0 ? a : b;
            QVERIFY2(lines[i].startsWith(file.toUtf8() + ": other-"), lines[i].constData());
            const int id = lines[i].mid(lines[i].lastIndexOf('-') + 1).toInt();
            QCOMPARE(cups.job(id).name, QStringLiteral("XR OM7000 switch settings - ") + QFileInfo(file).fileName());
            checkDocument(cups, id, 3);
        }
        // Without -P the default queue takes the job.
        const Run d = tool({QStringLiteral("print"), a});
        QCOMPARE(d.status, 0);
        QVERIFY2(d.out.startsWith(a.toUtf8() + ": q-"), d.out.constData());

        // Standard output closed: every file is still printed, and the one
        // line says what could not be shown.
        const int beforeClosed = cups.jobCount();
        const Run closed =
            launch(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >&-"), QStringLiteral(OM7TOOL_PATH),
                    QStringLiteral("print"), a, b, QStringLiteral("-P"), QStringLiteral("other")});
        QCOMPARE(closed.status, 1);
        QCOMPARE(cups.jobCount(), beforeClosed + 2);
        QCOMPARE(toolLines(closed.err),
                 QList<QByteArray>{"om7tool print: cannot write to standard output: bad file descriptor"});
    }

    void toolReportsARefusedJob()
    {
        const QString a = dir->filePath(QStringLiteral("a.om7"));
        Configuration c;
        LoadDefaults(c);
        QVERIFY(writeSettingsFile(a, c));
        QCOMPARE(cups.Run(QStringLiteral("cupsreject"), {QStringLiteral("q")}), 0);
        const int before = cups.jobCount();
        const Run r = tool({QStringLiteral("print"), a, QStringLiteral("-P"), QStringLiteral("q")});
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QByteArray());
        const QList<QByteArray> errors = r.err.trimmed().split('\n');
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("om7tool print: ") && errors[0].contains("refused"), errors[0].constData());
        QCOMPARE(cups.jobCount(), before);

        const Run none = tool({QStringLiteral("print"), a, QStringLiteral("-P"), QStringLiteral("nosuchqueue")});
        QCOMPARE(none.status, 1);
        QCOMPARE(none.err.trimmed().count('\n'), 0);
    }

    // The real dialog lists the service's queues and offers no page range;
    // the destination chosen, a queue or a file, is where it opens next.
    void realDialogKeepsTheChoiceForTheRun()
    {
        NameIconProvider icons;
        QtPrinting real(&icons);
        QPrinter printer(QPrinter::HighResolution);
        const QString toFile = QStringLiteral("Print to File (PDF)");
        const QString pdf = dir->filePath(QStringLiteral("kept.pdf"));
        QStringList seen;
        auto answer = [&](const QString& pick, int copies) {
            QTimer::singleShot(0, this, [&, pick, copies] {
                auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                auto* printers = d ? d->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
                if (!printers) {
                    seen << QStringLiteral("no dialog");
                    return;
                }
                QStringList items;
                for (int i = 0; i < printers->count(); ++i)
                    if (!printers->itemText(i).isEmpty())
                        items << printers->itemText(i);
                seen << printers->currentText() + QStringLiteral(" of ") + items.join(u',');
                // The options shown, nothing of a page range among them. The
                // dialog is kept for the run, so they may be open already.
                for (QPushButton* b : d->findChildren<QPushButton*>())
                    if (b->text().startsWith(QStringLiteral("&Options")) &&
                        !d->findChild<QSpinBox*>(QStringLiteral("copies"))->isVisibleTo(d))
                        b->click();
                for (const char* name :
                     {"printRange", "pagesRadioButton", "printCurrentPage", "printSelection", "from"})
                    if (auto* w = d->findChild<QWidget*>(QString::fromLatin1(name)); !w || w->isVisibleTo(d))
                        seen << QStringLiteral("page range shown: ") + QString::fromLatin1(name);
                if (!d->findChild<QSpinBox*>(QStringLiteral("copies"))->isVisibleTo(d))
                    seen << QStringLiteral("no copies");
                if (!pick.isEmpty()) { // else as it opened
                    printers->setCurrentIndex(printers->findText(pick));
                    if (pick == toFile)
                        d->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
                    d->findChild<QSpinBox*>(QStringLiteral("copies"))->setValue(copies);
                }
                d->accept();
            });
            return real.choosePrinter(form.get(), printer);
        };
        QVERIFY(answer(QStringLiteral("other"), 2));
        QCOMPARE(printer.printerName(), QStringLiteral("other"));
        QCOMPARE(printer.copyCount(), 2);
        QVERIFY(answer(toFile, 1));
        QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(printer.outputFileName(), pdf);
        QVERIFY(answer(QString(), 1));
        QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(printer.outputFileName(), pdf);
        QVERIFY(answer(QStringLiteral("q"), 1));
        QCOMPARE(printer.printerName(), QStringLiteral("q"));
        QCOMPARE(seen, (QStringList{QStringLiteral("q of letter,other,q,Print to File (PDF)"),
                                    QStringLiteral("other of letter,other,q,Print to File (PDF)"),
                                    QStringLiteral("Print to File (PDF) of letter,other,q,Print to File (PDF)"),
                                    QStringLiteral("Print to File (PDF) of letter,other,q,Print to File (PDF)")}));
    }

    // Without --paper: print takes the queue's paper before the locale's;
    // pdf takes the locale's, and the default printer's only where the
    // locale names none.
    void toolTakesThePrintersPaper()
    {
        if (!havePdfToText())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        const QString a = dir->filePath(QStringLiteral("a.om7"));
        Configuration c;
        LoadDefaults(c);
        QVERIFY(writeSettingsFile(a, c));
        QProcessEnvironment german = QProcessEnvironment::systemEnvironment();
        german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));

        const Run r = tool({QStringLiteral("print"), a, QStringLiteral("-P"), QStringLiteral("letter")}, german);
        QCOMPARE(r.status, 0);
        const int id = r.out.mid(r.out.lastIndexOf('-') + 1).trimmed().toInt();
        QCOMPARE(pdfInfo(cups.documentPath(id), "Page size"), QStringLiteral("612 x 792 pts (letter)"));

        QCOMPARE(cups.Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("letter")}), 0);
        const QString out = dir->filePath(QStringLiteral("sheet.pdf"));
        const Run inGermany = tool({QStringLiteral("pdf"), a, QStringLiteral("-o"), out}, german);
        const QString germanPaper = pdfInfo(out, "Page size");
        QProcessEnvironment plain = german;
        plain.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        const Run noLocale = tool({QStringLiteral("pdf"), a, QStringLiteral("-o"), out}, plain);
        QCOMPARE(cups.Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("q")}), 0);
        QCOMPARE(inGermany.status, 0);
        QCOMPARE(germanPaper, QStringLiteral("595 x 842 pts (A4)"));
        QCOMPARE(noLocale.status, 0);
        QCOMPARE(pdfInfo(out, "Page size"), QStringLiteral("612 x 792 pts (letter)"));
    }

    // A wedged print service (stopped, so it takes connections and answers
    // nothing) while the job goes out: the window keeps painting, the job
    // gives up after its timeout and says why, and a second Print works
    // once the service is back.
    void windowPaintsWhileTheServiceIsWedged()
    {
        qputenv("OM7_CUPS_TIMEOUT_MS", "1500");
        NameIconProvider icons;
        QtPrinting real(&icons);
        wedgeOnceChosen(real);
        LoopWatch watch;
        print();
        const qint64 gap = watch.longestGap();
        cups.resume();
        QCOMPARE(desktop->log,
                 (QStringList{QStringLiteral("print dialog -> printer"),
                              QStringLiteral("error [Cancel] The print service does not answer."), kFailed}));
        QVERIFY2(gap < 1000, qPrintable(QStringLiteral("the event loop stayed away %1 ms").arg(gap)));
        QVERIFY(watch.ticks() > 10);

        desktop->onPrinterChosen = [](QPrinter&) {};
        desktop->log.clear();
        const int before = cups.jobCount();
        print();
        QCOMPARE(desktop->log, (QStringList{QStringLiteral("print dialog -> printer"), kCompleted}));
        QCOMPARE(cups.jobCount(), before + 1);
    }

    // A service wedged before File/Print: the window asks it in a child and,
    // hearing nothing, shows the print dialog at once with no queue (Qt's
    // printers would wait on the service for every request). The list is
    // asked again at every Print: once the service answers again the dialog
    // lists its queues, and a queue added since then too.
    void realDialogWithTheServiceWedged()
    {
        qputenv("OM7_CUPS_TIMEOUT_MS", "1500");
        NameIconProvider icons;
        QtPrinting real(&icons);
        QStringList seen;
        auto listAndClose = [&] {
            QTimer::singleShot(0, this, [&] {
                auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                auto* printers = d ? d->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
                QStringList items;
                for (int i = 0; printers && i < printers->count(); ++i)
                    if (!printers->itemText(i).isEmpty())
                        items << printers->itemText(i);
                seen << items.join(u',');
                if (d)
                    d->reject();
            });
        };
        cups.pause();
        LoopWatch watch;
        QVERIFY(real.reachPrintService(form.get()));
        // One printer and one window for the run, as File/Print has them.
        QPrinter printer(QPrinter::HighResolution);
        listAndClose();
        QVERIFY(!real.choosePrinter(form.get(), printer));
        const qint64 gap = watch.longestGap();
        cups.resume();
        QVERIFY2(gap < 1000, qPrintable(QStringLiteral("the event loop stayed away %1 ms").arg(gap)));

        QVERIFY(real.reachPrintService(form.get()));
        listAndClose();
        QVERIFY(!real.choosePrinter(form.get(), printer));
        // A queue added meanwhile is there at the next Print.
        QVERIFY(cups.addQueue(QStringLiteral("added")));
        QVERIFY(real.reachPrintService(form.get()));
        listAndClose();
        QVERIFY(!real.choosePrinter(form.get(), printer));
        QCOMPARE(cups.Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), QStringLiteral("added")}), 0);
        QCOMPARE(seen, (QStringList{QStringLiteral("Print to File (PDF)"),
                                    QStringLiteral("letter,other,q,Print to File (PDF)"),
                                    QStringLiteral("added,letter,other,q,Print to File (PDF)")}));
    }

    // The box that shows while the job waits on the service stops it: the
    // print is aborted at once, long before the job's own timeout.
    void windowStopsAWaitingJob()
    {
        qputenv("OM7_CUPS_TIMEOUT_MS", "30000");
        NameIconProvider icons;
        QtPrinting real(&icons);
        wedgeOnceChosen(real);
        QString shown;
        QTimer press;
        press.setInterval(100);
        connect(&press, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QProgressDialog*>(w);
                if (box && box->isVisible() && shown.isEmpty()) {
                    shown = box->labelText();
                    QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
                }
            }
        });
        press.start();
        print(); // with the job's own timeout, "does not answer" after 30 s
        cups.resume();
        QCOMPARE(shown, QStringLiteral("Sending the switch settings to the printer..."));
        QCOMPARE(desktop->log, (QStringList{QStringLiteral("print dialog -> printer"),
                                            QStringLiteral("information [OK] Switch settings printout aborted.")}));
    }

    // The service fails at one step of a job: it goes away (ended) or
    // stops answering (paused). The message names that, and the job's fate
    // as far as the service can still tell: a job made and left without its
    // document is named, and cancelled once the service is back; one that
    // may have it is said to be of unknown fate, and cancelled only if it
    // still has no document.
    void jobWhenTheServiceFails_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("fault"); // stop or pause
        QTest::addColumn<QString>("message");
        // Of the job once the service is back; 0: no job made, -1: either
        // printed or cancelled (the service may have the last bytes or not).
        QTest::addColumn<int>("state");
        const QString gone = QStringLiteral("the print service went away ");
        QTest::newRow("gone while looking up the queue")
            << "queue"
            << "stop" << gone + QStringLiteral("while looking up print queue q (*") << 0;
        QTest::newRow("gone while making the job")
            << "create"
            << "stop"
            << gone + QStringLiteral("while making the job on print queue q (*; a job may be left on print queue q")
            << 0;
        QTest::newRow("gone while taking the document")
            << "document"
            << "stop" << gone + QStringLiteral("while taking the document of job q-N (*; job q-N is left unfinished")
            << 7;
        QTest::newRow("silent before confirming")
            << "finish"
            << "pause"
            << QStringLiteral("The print service does not answer before confirming job q-N; whether job q-N "
                              "prints is not known")
            << -1;
    }
    void jobWhenTheServiceFails()
    {
        QFETCH(QString, step);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(int, state);
        QTemporaryDir hold;
        qputenv("OM7_CUPS_HOLD", (step + u':' + hold.path()).toUtf8());
        qputenv("OM7_CUPS_TIMEOUT_MS", "1500");
        const QList<int> before = cups.jobIds();
        PdfBytes pdf;
        CupsJob job;
        job.start(QStringLiteral("q"), kTitle, {}, pdf.bytes, QStringLiteral("sheet"));
        qunsetenv("OM7_CUPS_HOLD");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(hold.filePath(QStringLiteral("held"))), 10000);
        if (fault == u"stop")
            cups.stop();
        else
            cups.pause();
        QFile(hold.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);
        while (!job.pump(20)) {
        }
        QVERIFY(!job.accepted());
        QVERIFY(cups.restart());
        int made = 0;
        for (int id : cups.jobIds())
            if (!before.contains(id))
                made = id;
        QString expected = message;
        expected.replace(QStringLiteral("q-N"), QStringLiteral("q-") + QString::number(made));
        const QStringList parts = expected.split(u'*');
        QVERIFY2(job.error().startsWith(parts.first()) && job.error().endsWith(parts.last()), qPrintable(job.error()));
        QCOMPARE(made != 0, state != 0);

        // The next job cancels what is left without its document, and only
        // that.
        CupsJob next;
        QVERIFY2(next.send(QStringLiteral("q"), kTitle, {}, pdf.bytes, QStringLiteral("sheet")),
                 qPrintable(next.error()));
        QCOMPARE(unfinishedJobs(), QStringList());
        if (state > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(cups.job(made).state, state, 10000);
        } else if (state < 0) {
            QTRY_VERIFY_WITH_TIMEOUT(cups.job(made).state == 7 || cups.job(made).state == 9, 10000);
        }
    }

    // The service does a step of the job and its reply is lost: a job made
    // is found by its title and cancelled, and the message names it; a job
    // that has its document is printed, whatever its confirmation.
    void jobWhoseReplyIsLost_data()
    {
        QTest::addColumn<char>("operation");
        QTest::addColumn<QString>("message"); // empty: printed
        QTest::addColumn<int>("state");
        QTest::newRow("the job's creation")
            << '\x05' << QStringLiteral("The print service does not answer; job q-N was made and is cancelled") << 7;
        QTest::newRow("the document's confirmation") << '\x06' << QString() << 9;
    }
    void jobWhoseReplyIsLost()
    {
        QFETCH(char, operation);
        QFETCH(QString, message);
        QFETCH(int, state);
        ReplyLost lossy(dir->path(), qEnvironmentVariable("CUPS_SERVER"), operation);
        const QByteArray service = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", lossy.server().toUtf8());
        qputenv("OM7_CUPS_TIMEOUT_MS", "1500");
        const QList<int> before = cups.jobIds();
        CupsJob job;
        const bool sent = job.send(QStringLiteral("q"), kTitle, {}, PdfBytes().bytes, QStringLiteral("sheet"));
        qputenv("CUPS_SERVER", service);
        QVERIFY(lossy.lost());
        int made = 0;
        for (int id : cups.jobIds())
            if (!before.contains(id))
                made = id;
        QVERIFY(made > 0);
        QCOMPARE(sent, message.isEmpty());
        QCOMPARE(job.error(), QString(message).replace(QStringLiteral("q-N"), QStringLiteral("q-%1").arg(made)));
        if (sent)
            QCOMPARE(job.id(), made);
        QTRY_COMPARE_WITH_TIMEOUT(cups.job(made).state, state, 10000);
        QCOMPARE(unfinishedJobs(), QStringList());
    }

    // om7tool print against a service that takes no request, or is not
    // there: it ends after its timeout with the true reason, naming every
    // file, and prints nothing.
    void toolWithAServiceThatDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("server"); // "" is the private service, paused
        QTest::addColumn<bool>("namedQueue");
        QTest::addColumn<QString>("message");
        const QString silent = QStringLiteral("The print service does not answer");
        QTest::newRow("service stopped") << QString() << true << silent;
        QTest::newRow("service stopped, default queue") << QString() << false << silent;
        QTest::newRow("unix socket, backlog full") << QStringLiteral("unix-full") << true << silent;
        QTest::newRow("tcp socket, never read") << QStringLiteral("tcp") << true << silent;
        QTest::newRow("tcp socket, backlog full") << QStringLiteral("tcp-full") << true << silent;
        QTest::newRow("no service") << QStringLiteral("none") << true
                                    << QStringLiteral("cannot reach the print service");
    }
    void toolWithAServiceThatDoesNotAnswer()
    {
        QFETCH(QString, server);
        QFETCH(bool, namedQueue);
        QFETCH(QString, message);
        const QString a = dir->filePath(QStringLiteral("a.om7"));
        const QString b = dir->filePath(QStringLiteral("b.om7"));
        Configuration c;
        LoadDefaults(c);
        QVERIFY(writeSettingsFile(a, c));
        QVERIFY(writeSettingsFile(b, c));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OM7_CUPS_TIMEOUT_MS"), QStringLiteral("1000"));
        std::unique_ptr<DeafSocket> deaf;
        if (server == u"unix-full")
            deaf = std::make_unique<DeafSocket>(DeafSocket::UnixFull, dir->path());
        else if (server == u"tcp")
            deaf = std::make_unique<DeafSocket>(DeafSocket::Tcp, dir->path());
        else if (server == u"tcp-full")
            deaf = std::make_unique<DeafSocket>(DeafSocket::TcpFull, dir->path());
        if (deaf)
            env.insert(QStringLiteral("CUPS_SERVER"), deaf->server());
        else if (server == u"none")
            env.insert(QStringLiteral("CUPS_SERVER"), dir->filePath(QStringLiteral("nothing.sock")));
        else
            cups.pause();
        const int before = server.isEmpty() ? 0 : cups.jobCount();
        QStringList args{QStringLiteral("print"), a, b};
        if (namedQueue)
            args << QStringLiteral("-P") << QStringLiteral("q");
        const Run r = tool(args, env); // a hung tool comes back as -1
        cups.resume();
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QByteArray());
        const QList<QByteArray> lines = toolLines(r.err);
        if (!namedQueue) {
            QCOMPARE(lines, QList<QByteArray>{"om7tool print: " + message.toUtf8()});
            return;
        }
        QCOMPARE(lines.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(lines[i].startsWith("om7tool print: " + (i == 0 ? a : b).toUtf8() + ": ") &&
                         lines[i].contains(message.toUtf8()),
                     lines[i].constData());
        }
        if (!server.isEmpty())
            QCOMPARE(cups.jobCount(), before);
    }

    // om7tool pdf needs no print service: with a locale it asks none, and
    // without one it gives a wedged service a second at most.
    void toolPdfWithTheServiceWedged_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("paper");
        QTest::newRow("US locale") << "en_US.UTF-8"
                                   << "612 x 792 pts (letter)";
        QTest::newRow("German locale") << "de_DE.UTF-8"
                                       << "595 x 842 pts (A4)";
        QTest::newRow("no locale") << "C"
                                   << "595 x 842 pts (A4)";
    }
    void toolPdfWithTheServiceWedged()
    {
        QFETCH(QString, locale);
        QFETCH(QString, paper);
        if (!havePdfToText())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        const QString a = dir->filePath(QStringLiteral("a.om7"));
        Configuration c;
        LoadDefaults(c);
        QVERIFY(writeSettingsFile(a, c));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_PAPER"));
        env.insert(QStringLiteral("LANG"), locale);
        const QString out = dir->filePath(QStringLiteral("wedged.pdf"));
        cups.pause();
        const Run r = tool({QStringLiteral("pdf"), a, QStringLiteral("-o"), out}, env); // hung: -1
        cups.resume();
        QCOMPARE(r.status, 0);
        QCOMPARE(pdfInfo(out, "Page size"), paper);
    }

    // Last: the service goes away for good.
    void serviceGoneAfterTheDialog()
    {
        realSinkOn(QStringLiteral("q"));
        const auto choose = desktop->onPrinterChosen;
        desktop->onPrinterChosen = [&](QPrinter& printer) {
            choose(printer);
            cups.stop();
        };
        print();
        running = false;
        QCOMPARE(desktop->log, (QStringList{QStringLiteral("print dialog -> printer"), kFailed}));

        const QString a = dir->filePath(QStringLiteral("a.om7"));
        Configuration c;
        LoadDefaults(c);
        QVERIFY(writeSettingsFile(a, c));
        const Run r = tool({QStringLiteral("print"), a, QStringLiteral("-P"), QStringLiteral("q")});
        QCOMPARE(r.status, 1);
        const QList<QByteArray> lines = toolLines(r.err);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("om7tool print: ") && lines[0].contains("cannot reach the print service"),
                 lines[0].constData());
    }
};

QTEST_MAIN(TestCupsPrint)
#include "test_cupsprint.moc"
