// Printing to real print queues of a private print service: what the
// service received, and the outcome the program reports, through the
// printer sink, the main window and om7tool print.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QPrintDialog>
#include "qtdesktop.h"
#include "qtworkarounds.h"
#include <QPrinter>
#include <QtTest>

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
        QVERIFY(startWindow());
        QCOMPARE(cups.Run(QStringLiteral("cupsaccept"), {QStringLiteral("q"), QStringLiteral("other")}), 0);
    }
    void cleanup() { stopWindow(); }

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
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "q", 0, CUPS_WHICHJOBS_ALL);
        int last = 0;
        for (int i = 0; i < n; ++i)
            last = std::max(last, jobs[i].id);
        cupsFreeJobs(n, jobs);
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
        QtDesktop real;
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

    // Without --paper: the paper of the queue, or of the default one, before
    // the locale's.
    void toolTakesThePrintersPaper()
    {
        if (!havePdfToText())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        const QString a = dir->filePath(QStringLiteral("a.om7"));
        Configuration c;
        LoadDefaults(c);
        QVERIFY(writeSettingsFile(a, c));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));

        const Run r = tool({QStringLiteral("print"), a, QStringLiteral("-P"), QStringLiteral("letter")}, env);
        QCOMPARE(r.status, 0);
        const int id = r.out.mid(r.out.lastIndexOf('-') + 1).trimmed().toInt();
        QCOMPARE(pdfInfo(cups.documentPath(id), "Page size"), QStringLiteral("612 x 792 pts (letter)"));

        QCOMPARE(cups.Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("letter")}), 0);
        const QString out = dir->filePath(QStringLiteral("sheet.pdf"));
        const Run pdf = tool({QStringLiteral("pdf"), a, QStringLiteral("-o"), out}, env);
        QCOMPARE(cups.Run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QStringLiteral("q")}), 0);
        QCOMPARE(pdf.status, 0);
        QCOMPARE(pdfInfo(out, "Page size"), QStringLiteral("612 x 792 pts (letter)"));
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
        QCOMPARE(r.err.trimmed().count('\n'), 0);
        QVERIFY(r.err.startsWith("om7tool print: "));
    }
};

QTEST_MAIN(TestCupsPrint)
#include "test_cupsprint.moc"
