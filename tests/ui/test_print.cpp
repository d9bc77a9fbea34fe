// File/Print in the real window: the dialog's answer, the update from the
// pages before the sheet is built, what the sink receives, every failure of
// the sink, and a real PDF from the real printer sink.
#include <QAction>
#include <QComboBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include "formaccess.h"
#include "bankgeometry.h"
#include "oddsettings.h"
#include "settingsfileqt.h"
#include "settingsfixture.h"
#include "helpviewer.h"
#include "programlook.h"
#include "bankpicture.h"
#include "pdfpages.h"
#include "smallfs.h"
#include "printersink.h"
#include "fileicons.h"
#include "qtprinting.h"
#include "scripteddesktop.h"
#include "windowfixture.h"
#include "sheet.h"
#include "switchpicture.h"
#include "xrom7km.h"

namespace {

// Runs the print and preview commands of the real main window and compares what comes out with
// sheets computed separately from a settings record. Most tests use a scripted desktop, which
// takes queued answers for the dialogs and records messages, sink calls and printed lines; some
// put the real printer sink behind it and read the resulting PDF, and two drive the real dialogs.
// Answers and failures have to be set before the command is triggered, because it runs to its end
// inside that call. The records pile up over several prints, so a test clears them before it
// compares a second one.
const QString kChosen = QStringLiteral("print dialog -> printer");
// A log entry holds the kind of box, its buttons and its text, so comparing the log checks all
// three at once, and their order as well.
const QString kCompleted = QStringLiteral("information [OK] Switch settings printout completed.");
const QString kFailed = QStringLiteral("error [Cancel] Error printing to Windows printer - printout aborted!");

QStringList linesOf(const std::vector<std::string>& sheet)
{
    QStringList lines;
    for (const std::string& line : sheet)
        lines << QString::fromStdString(line);
    return lines;
}

// The sheet of a record whose pages and switches agree.
QStringList sheetOf(const Configuration& c)
{
    // The switches are encoded afresh from the record, so the expected sheet does not depend on
    // the switches the window holds.
    return linesOf(BuildSheet(SetSwitches(c), c, sheetLabelsFor(c)));
}

// Finds the line of one switch position. The position is written as one upper-case hex digit, so
// 11 looks for "Switch #B:". The colon keeps the column header, which also begins with "Switch #",
// from matching. Without a match the result is empty and a comparison with a real row fails.
QString rowOf(const QStringList& sheet, int position)
{
    const QString label = QStringLiteral("Switch #%1:").arg(QString::number(position, 16).toUpper());
    for (const QString& line : sheet)
        if (line.startsWith(label))
            return line;
    return {};
}

// A real sink that fails at one line: the job it leaves open is the real
// sink's to end.
class FailingAtLine : public LineSink {
public:
    FailingAtLine(QPrinter& printer, int failAt) : real_(printer), failAt_(failAt) {}
    bool open() override { return real_.open(); }
    // The count goes up before the test, so lines are numbered from 1 and the failing line never
    // reaches the real sink. With failAt 80 the real sink has received 79 lines.
    bool writeLine(const std::string& line) override { return ++written_ != failAt_ && real_.writeLine(line); }
    bool close() override { return real_.close(); }

private:
    // Held by value, so destroying this object also destroys the real sink, with its job still
    // open if close was not called.
    PrinterSink real_;
    int failAt_;
    int written_ = 0;
};

} // namespace

// QObject has to be the first base, as moc requires. The fixture supplies the window, the scripted
// desktop and the temporary folder that the tests use.
class TestPrint : public QObject, public WindowFixture {
    Q_OBJECT

private:
    void print(bool choose = true)
    {
        // The answer is queued before the trigger, since the dialog asks for it while the action
        // runs.
        desktop->printerChoices << choose;
        form->findChild<QAction*>(QStringLiteral("Print1"))->trigger();
    }

    // Each print run into a PDF in the temporary folder, through the real sink.
    void printToPdfFiles()
    {
        desktop->onPrinterChosen = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // The printer is chosen before the sink is made, so the count is still one behind: the
            // first print goes to sheet1.pdf, the second to sheet2.pdf.
            printer.setOutputFileName(dir->filePath(QStringLiteral("sheet%1.pdf").arg(desktop->sinksMade + 1)));
        };
    }

private Q_SLOTS:
    void initTestCase() { setApplicationHelpFile(QStringLiteral("XROM7K.HLP")); }

    // Each test and each data row gets a new window, so edits, logs and sink counts do not carry
    // over.
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    void cancelAborts()
    {
        // An edit not yet encoded stays so: a cancelled print changes nothing.
        clickTab(1);
        list("CTCB")->setCurrentIndex(300);
        // Taken after the edit and before the command, so the later comparison shows that the
        // cancelled print did not encode the new choice.
        const SwitchBank before = seam(*form).switches();
        print(false);
        QCOMPARE(desktop->log, (QStringList{QStringLiteral("print dialog -> cancelled"),
                                            QStringLiteral("information [OK] Switch settings printout aborted.")}));
        // The cancel takes effect before a sink exists, so no job is begun that would have to be
        // ended.
        QCOMPARE(desktop->sinksMade, 0);
        QCOMPARE(desktop->sinkLog, QStringList{});
        QCOMPARE(seam(*form).switches(), before);
        QVERIFY(seam(*form).config() == defaultSettings());
    }

    void printsTheDefaults()
    {
        print();
        QCOMPARE(desktop->log, (QStringList{kChosen, kCompleted}));
        QCOMPARE(desktop->sinkLog, (QStringList{QStringLiteral("open"), QStringLiteral("close")}));
        QCOMPARE(desktop->printed, sheetOf(defaultSettings()));
        // Twice in a row, the same sheet.
        desktop->printed.clear();
        print();
        QCOMPARE(desktop->printed, sheetOf(defaultSettings()));
    }

    // A file opened and printed at once prints what om7tool's sheet says of
    // that file (sheetAfterOpening), also for indexes outside their lists
    // (CTIndex 512) and for KiloUnits and MegaUnits both true.
    void openedFilePrintsAsOm7toolSheet()
    {
        std::vector<std::pair<QString, Configuration>> cases;
        Configuration c = defaultSettings();
        c.CTIndex = 512;
        cases.emplace_back(QStringLiteral("CTIndex 512"), c);
        c = defaultSettings();
        c.Version104 = 1;
        c.KiloUnits = 1;
        c.MegaUnits = 1;
        cases.emplace_back(QStringLiteral("Kilo and Mega both true"), c);
        // The fixed seed gives the same 40 records on every run, so a failing name such as "random
        // record 7" can be reproduced.
        QRandomGenerator random(1812);
        for (int i = 0; i < 40; ++i)
            cases.emplace_back(QStringLiteral("random record %1").arg(i), oddSettings(random, true));

        const QString path = dir->filePath(QStringLiteral("odd.om7"));
        for (const auto& [name, record] : cases) {
            QVERIFY(writeSettingsFile(path, record));
            // Both answer lists are set anew in each round, so nothing left over from one record
            // can answer for the next.
            desktop->buttons = {QMessageBox::No};
            desktop->openNames = {path};
            form->findChild<QAction*>(QStringLiteral("Open1"))->trigger();
            // Cleared before each print, as the lines of the previous record would otherwise stand
            // in front of this one's.
            desktop->printed.clear();
            print();
            QVERIFY2(desktop->printed == linesOf(sheetAfterOpening(record)), qPrintable(name));
        }
        // The two cases the file alone would print otherwise.
        QVERIFY(linesOf(sheetAfterOpening(cases[0].second)) != sheetOf(cases[0].second));
        // Were these sheets equal, the case would pass even if opening a file left the record as
        // it was, and would prove nothing.
        QVERIFY(linesOf(sheetAfterOpening(cases[1].second)) != sheetOf(cases[1].second));
    }

    // The user changes a choice on a page and prints without leaving it.
    void editOnThePagePrints_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("control");
        // The list index to pick. A radio button is simply clicked, so its row's index has no
        // effect.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("valueLines");

        // The switches shown on are 3, 4 and 6. Read as bits with switch 1 lowest they make 4 + 8
        // + 32 = 44, the low eight bits of the index 300.
        QTest::newRow("CT primary 2250") << 1 << "CTCB" << 300 << 3
                                         << "Switch #3:     off  off   ON   ON  off   ON  off  off  "
                                         << QStringList{"      Current Transformer Primary:  2250:5"};
        QTest::newRow("50 Hertz") << 1 << "Hz50RB" << 1 << 1
                                  << "Switch #1:      ON  off   ON  off  off  off  off  off  "
                                  << QStringList{"      Frequency Selection:          50 Hertz"};
        // The trip line is derived text, not a choice of its own: 504.0 is 480 plus 5 percent. It
        // shows that dependent values are worked out again before the sheet is built.
        QTest::newRow("line voltage 480, trip texts refreshed")
            << 1 << "LineACCB" << 8 << 1 << "Switch #1:      ON   ON  off  off  off   ON  off  off  "
            << QStringList{"      Nominal AC Line Voltage:      480VAC (Line-Line)",
                           "         Trip: 504.0V   Reset: 504.0V"};
        // With no value lines, this case rests on its switch row and the whole-sheet comparison.
        // Position 11 is printed as B.
        QTest::newRow("alarm 2 unbalance")
            << 4 << "PUCB" << 3 << 11 << "Switch #B:     off  off  off  off  off   ON   ON  off  " << QStringList{};
    }

    void editOnThePagePrints()
    {
        QFETCH(int, page);
        QFETCH(QString, control);
        QFETCH(int, index);
        QFETCH(int, position);
        QFETCH(QString, row);
        QFETCH(QStringList, valueLines);

        clickTab(page);
        // The lookup by type decides how to act: a name that belongs to a radio button gives null
        // here and goes to the click below.
        if (auto* list = form->findChild<QComboBox*>(control)) {
            // The user's pick: the keyboard moves the selection and the
            // labels follow.
            list->setFocus();
            // Starts one entry short so that the key press makes the last step. Setting the index
            // from code does not emit the signal that a user's choice does.
            list->setCurrentIndex(index - 1);
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(list->currentIndex(), index);
        } else {
            QTest::mouseClick(form->findChild<QRadioButton*>(control), Qt::LeftButton);
        }
        // Read before printing, because the test has to show that the print leaves this snapshot
        // alone.
        const SwitchBank shownBefore = seam(*form).shownSwitches();
        print();
        QCOMPARE(desktop->log, (QStringList{kChosen, kCompleted}));

        // Read after printing, so it holds what the print took from the pages. As this record
        // comes from the window itself, the literal row and value lines below are needed as an
        // independent check.
        Configuration expected = seam(*form).config();
        QCOMPARE(desktop->printed, sheetOf(expected));
        QCOMPARE(rowOf(desktop->printed, position), row);
        for (const QString& line : valueLines)
            QVERIFY2(desktop->printed.contains(line), qPrintable(line));
        // The record, the switches and the picture follow the pages; the
        // snapshot stays.
        QVERIFY(expected != defaultSettings());
        QCOMPARE(seam(*form).switches(), SetSwitches(expected));
        QCOMPARE(seam(*form).shownSwitches(), shownBefore);
        QImage drawn = loadSwitchPicture();
        // Paints the expected picture from the new switches and the old snapshot, then compares
        // whole images, so a picture that was not repainted fails.
        paintBanks(drawn, seam(*form).switches(), shownBefore);
        QVERIFY(picture()->image() == drawn);
    }

    void flippedSwitchPrints_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("switchNumber");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("valueLine");
        QTest::newRow("fixed window, position 4 switch 2")
            << 4 << 2 << "Switch #4:     off   ON  off  off  off  off  off  off  "
            << "      Power Demand Window:          Fixed";
        // This switch stands for no setting, so the flip cannot survive the way through the
        // record: it is on in the window and off on the sheet. The empty value line means there is
        // no text to look for.
        QTest::newRow("no setting, position 5 switch 3: printed off")
            << 5 << 3 << "Switch #5:      ON  off  off  off  off  off  off  off  "
            << "";
    }

    void flippedSwitchPrints()
    {
        QFETCH(int, position);
        QFETCH(int, switchNumber);
        QFETCH(QString, row);
        QFETCH(QString, valueLine);
        const QPoint slot = onSlot(position, switchNumber);
        QTest::mouseRelease(picture(), Qt::LeftButton, {}, slot);
        // The flip changes the current switches but not the snapshot, so a difference here proves
        // that the mouse hit the intended slot. Without it a missed click could pass the second
        // case, whose row is printed off anyway.
        QVERIFY(switchOn(seam(*form).switches(), position, switchNumber) !=
                switchOn(seam(*form).shownSwitches(), position, switchNumber));
        print();
        QCOMPARE(rowOf(desktop->printed, position), row);
        if (!valueLine.isEmpty())
            QVERIFY(desktop->printed.contains(valueLine));
        // The sheet has to match the record after the print, with its switches encoded again, not
        // the raw switch positions.
        QCOMPARE(desktop->printed, sheetOf(seam(*form).config()));
    }

    void sinkFailure_data()
    {
        // Names the step that fails: "open", "line N" counted from 1, or "close".
        QTest::addColumn<QString>("failAt");
        QTest::addColumn<QStringList>("sinkLog");
        QTest::addColumn<int>("linesWritten");
        QTest::newRow("no job can be begun") << "open" << QStringList{"open failed"} << 0;
        QTest::newRow("the first line") << "line 1" << QStringList{"open", "line 1 failed"} << 0;
        QTest::newRow("the first line of page 2") << "line 57" << QStringList{"open", "line 57 failed"} << 56;
        QTest::newRow("the last form feed") << "line 158" << QStringList{"open", "line 158 failed"} << 157;
        // All 158 lines have been accepted by then, yet the print still counts as failed, so the
        // result of close matters as much as that of a line.
        QTest::newRow("ending the job") << "close" << QStringList{"open", "close failed"} << 158;
    }

    // Any failure stops the sheet: the error box with its one Cancel button,
    // no completion message, no further line. The next print works.
    void sinkFailure()
    {
        QFETCH(QString, failAt);
        QFETCH(QStringList, sinkLog);
        QFETCH(int, linesWritten);
        // Ties the line numbers in the data to the sheet. If the sheet grows or shrinks, this
        // fails first and shows that the numbers need adjusting.
        QCOMPARE(sheetOf(defaultSettings()).size(), 158);

        // Applies to one print only: the second print below succeeds without the list being reset.
        desktop->sinkFailures = {failAt};
        print();
        QCOMPARE(desktop->log, (QStringList{kChosen, kFailed}));
        QCOMPARE(desktop->sinkLog, sinkLog);
        QCOMPARE(desktop->printed, sheetOf(defaultSettings()).mid(0, linesWritten));
        QCOMPARE(seam(*form).shownSwitches(), SetSwitches(defaultSettings()));

        desktop->log.clear();
        desktop->sinkLog.clear();
        desktop->printed.clear();
        print();
        QCOMPARE(desktop->log, (QStringList{kChosen, kCompleted}));
        QCOMPARE(desktop->sinkLog, (QStringList{QStringLiteral("open"), QStringLiteral("close")}));
        QCOMPARE(desktop->printed, sheetOf(defaultSettings()));
    }

    // Print to File where it cannot work: the error box, at once, and the
    // earlier file or the special file as it was.
    void printToFileFailure_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("a full disk") << "full";
        QTest::newRow("a FIFO") << "fifo";
    }

    void printToFileFailure()
    {
        QFETCH(QString, target);
        SmallFilesystem disk(1024);
        QString path = dir->filePath(QStringLiteral("fifo"));
        if (target == QLatin1String("full")) {
            // Only the full-disk case needs the mounted file system, so the FIFO case still runs
            // where mounting is not possible.
            if (!disk.isMounted())
                QSKIP(qPrintable(disk.why()));
            path = disk.filePath(QStringLiteral("sheet.pdf"));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        }
        // The path is captured by reference, and both prints run while this function's locals are
        // alive.
        desktop->onPrinterChosen = [&](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
        };
        // Replaces the recording sink with the real one, since the file itself is what matters
        // here.
        desktop->makeSink = [](QPrinter& printer) -> std::unique_ptr<LineSink> {
            return std::make_unique<PrinterSink>(printer);
        };
        QByteArray before;
        if (target == QLatin1String("full")) {
            print();
            QCOMPARE(desktop->log, (QStringList{kChosen, kCompleted}));
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            before = earlier.readAll();
            // The disk is filled only after the first print has succeeded, otherwise there would
            // be no earlier file to preserve.
            QVERIFY(disk.fill());
            // A setting changed, so the new sheet differs from the earlier one.
            list("CTCB")->setCurrentIndex(300);
            desktop->log.clear();
        }
        // Opening a FIFO for writing normally blocks until a reader appears, and none does here,
        // so a sink that simply opened it would hang the test instead of reporting an error.
        print();
        QCOMPARE(desktop->log, (QStringList{kChosen, kFailed}));
        if (target == QLatin1String("full")) {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::ReadOnly));
            QCOMPARE(earlier.readAll(), before);
            // Hidden entries are listed too, so a temporary file left behind by the failed print
            // would show up. The listing is sorted by name, which fixes the order.
            QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     (QStringList{QStringLiteral("filler"), QStringLiteral("sheet.pdf")}));
        } else {
            // The path must still exist and still not be a regular file, so the print has neither
            // removed the FIFO nor put a PDF in its place.
            QVERIFY(QFileInfo(path).isFile() == false && QFileInfo::exists(path));
        }
    }

    // The preview shows the sheet of the pages as they stand; printing from
    // it is the Print command, failures and all.
    void previewShowsWhatPrintPrints_data()
    {
        QTest::addColumn<bool>("print");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("closed") << false << QStringList{"print preview -> closed"};
        QTest::newRow("printed, the job refused") << true << QStringList{"print preview -> print", kChosen, kFailed};
    }

    void previewShowsWhatPrintPrints()
    {
        QFETCH(bool, print);
        QFETCH(QStringList, log);
        clickTab(1);
        list("CTCB")->setCurrentIndex(300);
        desktop->previewAnswers << print;
        desktop->printerChoices << true;
        // The failure is set in both cases but only a print can meet it. When the preview is just
        // closed, no sink is made and the log has no error.
        desktop->sinkFailures = {QStringLiteral("close")};
        form->findChild<QAction*>(QStringLiteral("PrintPreview1"))->trigger();
        QCOMPARE(desktop->log, log);
        QCOMPARE(desktop->previewed, sheetOf(seam(*form).config()));
        QVERIFY(desktop->previewed.contains(QStringLiteral("      Current Transformer Primary:  2250:5")));
        QCOMPARE(desktop->sinksMade, print ? 1 : 0);
    }

    // The real preview: three pages; its Print button prints nothing itself.
    void realPreview()
    {
        NameIconProvider icons;
        QtPrinting real(&icons);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = dir->filePath(QStringLiteral("preview.pdf"));
        printer.setOutputFileName(pdf);
        printer.setDocName(QStringLiteral("XR OM7000 switch settings - UNTITLED.OM7"));
        // Stays at -1 if no preview dialog is found, so the page comparison then fails.
        int pages = -1;
        QString title;
        // Queued before the call that blocks, so it runs inside the dialog's own event loop, the
        // only time the dialog can be reached.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            if (auto* widget = dialog->findChild<QPrintPreviewWidget*>())
                pages = widget->pageCount();
            for (QAction* action : dialog->findChildren<QAction*>())
                if (action->text() == QStringLiteral("Print"))
                    action->trigger();
        });
        QStringList sheet = sheetOf(defaultSettings());
        std::vector<std::string> lines;
        for (const QString& line : sheet)
            lines.push_back(line.toStdString());
        // True means that Print was pressed in the preview. The printing is left to the caller,
        // which is why the PDF must not exist afterwards.
        QVERIFY(real.previewSheet(form.get(), printer, lines));
        QCOMPARE(pages, 3);
        QCOMPARE(title, printer.docName());
        QVERIFY(!QFileInfo::exists(pdf));
    }

    // The real dialog: no page range, selection or current page; the PDF
    // destination is offered. Cancelled, it chooses nothing.
    void realPrintDialog()
    {
        NameIconProvider icons;
        QtPrinting real(&icons);
        QPrinter printer(QPrinter::HighResolution);
        QString seen;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                seen = QStringLiteral("no dialog");
                return;
            }
            QStringList found{dialog->objectName()};
            // An option that is on adds its number to the text, so the single comparison at the
            // end also names what was wrongly offered.
            for (auto option : {QAbstractPrintDialog::PrintPageRange, QAbstractPrintDialog::PrintSelection,
                                QAbstractPrintDialog::PrintCurrentPage})
                if (dialog->testOption(option))
                    found << QStringLiteral("option %1").arg(int(option));
            bool pdf = false;
            // Looks through all the combo boxes, so the test does not depend on which one Qt uses
            // for the destinations. findText gives -1 when the entry is missing.
            for (QComboBox* list : dialog->findChildren<QComboBox*>())
                pdf = pdf || list->findText(QStringLiteral("Print to File (PDF)")) >= 0;
            found << (pdf ? QStringLiteral("pdf destination") : QStringLiteral("no pdf destination"));
            seen = found.join(u' ');
            // Ends the modal loop; without it choosePrinter would not return.
            dialog->reject();
        });
        QVERIFY(!real.choosePrinter(form.get(), printer));
        QCOMPARE(seen, QStringLiteral("PrintDialog1 pdf destination"));
    }

    // The window prints in the face's regular style, as om7tool does: the
    // form's bold face must not reach the printout.
    void pdfFaceIsRegular()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
            QSKIP("pdffonts (poppler-utils) is not installed");
        printToPdfFiles();
        desktop->makeSink = [](QPrinter& printer) -> std::unique_ptr<LineSink> {
            return std::make_unique<PrinterSink>(printer);
        };
        print();
        QCOMPARE(desktop->log, (QStringList{kChosen, kCompleted}));
        const QStringList fonts = pdfFontNames(dir->filePath(QStringLiteral("sheet1.pdf")));
        // An empty list would pass the loop below without checking a single font.
        QVERIFY(!fonts.isEmpty());
        for (const QString& font : fonts)
            QVERIFY2(!font.contains(QStringLiteral("Bold"), Qt::CaseInsensitive) &&
                         !font.contains(QStringLiteral("Italic"), Qt::CaseInsensitive) &&
                         !font.contains(QStringLiteral("Oblique"), Qt::CaseInsensitive),
                     qPrintable(fonts.join(u' ')));
    }

    // The real sink behind the window: three pages whose columns line up, and
    // a job interrupted by a failure keeps no later job from printing.
    void realPdf()
    {
        if (!havePdfToText())
            QSKIP("pdftotext (poppler-utils) is not installed");
        printToPdfFiles();
        desktop->makeSink = [this](QPrinter& printer) -> std::unique_ptr<LineSink> {
            if (desktop->sinksMade == 1)
                return std::make_unique<FailingAtLine>(printer, 80);
            return std::make_unique<PrinterSink>(printer);
        };
        clickTab(1);
        list("CTCB")->setCurrentIndex(300);

        print();
        QCOMPARE(desktop->log, (QStringList{kChosen, kFailed}));
        desktop->log.clear();
        print();
        QCOMPARE(desktop->log, (QStringList{kChosen, kCompleted}));
        const QString pdf = dir->filePath(QStringLiteral("sheet2.pdf"));
        QCOMPARE(pdfPageCount(pdf), 3);

        // pdftotext -layout puts each switch number of the header over its
        // cells: over the "O" of ON and the first "f" of off.
        const QStringList text = QString::fromUtf8(pdfToText({QStringLiteral("-layout")}, pdf)).split(u'\n');
        // The header is told from the switch rows by its ending: it closes with the digit 8, a row
        // with ON or off.
        const auto header = std::find_if(text.begin(), text.end(), [](const QString& l) {
            return l.trimmed().startsWith(QStringLiteral("Switch #")) && l.trimmed().endsWith(u'8');
        });
        // The loop reads as far as header + 16, so enough lines must follow before the iterator is
        // moved.
        QVERIFY(header != text.end() && text.end() - header > 17);
        const QStringList sheet = sheetOf(seam(*form).config());
        for (int p = 1; p <= 15; ++p) {
            // One line lies between the header and the first row, so position 1 is at header + 2
            // and position 15 at header + 16.
            const QString& row = *(header + 1 + p);
            // The label "Switch #1:" takes 10 characters and five blanks follow, so the cells
            // begin at column 15. In the PDF text the label splits into two words, which mid(2)
            // drops.
            const QStringList cells = rowOf(sheet, p).mid(15).split(u' ', Qt::SkipEmptyParts);
            QCOMPARE(row.split(u' ', Qt::SkipEmptyParts).mid(2), cells);
            qsizetype at = row.indexOf(u':') + 1;
            for (int k = 1; k <= 8; ++k) {
                while (row.at(at) == u' ')
                    ++at;
                // Cells are three wide and aligned right, so the digit stands over the middle
                // character: the O of " ON" or the first f of "off".
                const qsizetype under = cells[k - 1] == QStringLiteral("ON") ? at : at + 1;
                QVERIFY2(header->at(under) == QChar(u'0' + k),
                         qPrintable(QStringLiteral("switch %1 of \"%2\" under \"%3\"").arg(k).arg(row, *header)));
                at += cells[k - 1].size();
            }
        }

        // The values of a group start in one column (word boxes, in points;
        // "Alarm Mode:" would be another group's).
        const QList<PdfWord> words = pdfWords(pdf);
        // For each label ending on the page, finds where its value starts: the nearest word to the
        // right whose top is within one point of the label's.
        auto valueStarts = [&](int page, const QStringList& labelEnds) {
            QList<double> starts;
            for (const PdfWord& label : words) {
                if (label.page != page || !labelEnds.contains(label.text))
                    continue;
                // Stays this large if no word follows the label, which puts the start far out of
                // line with the others and fails the column check.
                double next = 1e9;
                for (const PdfWord& w : words)
                    if (w.page == page && qAbs(w.yMin - label.yMin) < 1 && w.xMin > label.xMax && w.xMin < next)
                        next = w.xMin;
                starts << next;
            }
            return starts;
        };
        const QList<QList<double>> groups = {
            valueStarts(2, {"Primary:", "Ratio:", "Voltage:", "Selection:", "Interval:", "Window:"}),
            valueStarts(2, {"Programmable:", "Sequence:", "Wiring:", "Faceplate:", "Convention:"}),
            valueStarts(3, {"Input:", "Output:", "Calculation:", "Parameter:", "Rate:", "Load:"}),
        };
        // Six endings give seven labels, as one of them occurs twice on page 2. The exact count
        // catches a label that is missing from the PDF.
        QCOMPARE(groups[0].size(), 7);
        for (const QList<double>& starts : groups) {
            // A group in which too few labels were found would line up trivially, so a minimum is
            // required first.
            QVERIFY(starts.size() >= 5);
            for (double x : starts)
                QVERIFY2(qAbs(x - starts.first()) < 0.5,
                         qPrintable(QStringLiteral("%1 against %2").arg(x).arg(starts.first())));
        }
        QVERIFY(text.join(u'\n').contains(QStringLiteral("2250:5")));
    }
};

// Supplies main with the application object the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPrint)
#include "test_print.moc"
