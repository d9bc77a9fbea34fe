/*
 * Prints lists of text lines through a PrinterSink onto a QPrinter that writes PDF, then reads the
 * result back from disk. The checks cover page counts, the line and width at which words land, and
 * what a failed or abandoned job leaves behind. Word positions come from pdftotext: a test that
 * rests on them is skipped without it, while others drop just that part. Each test creates its
 * printer first and builds the sink on it, so the sink is destroyed before the printer it works
 * with.
 */
#include <QtTest>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPrinter>

#include <memory>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "defaultsheet.h"
#include "pdfpages.h"
#include "smallfs.h"
#include "printersink.h"
#include "sheet.h"

namespace {

using Lines = std::vector<std::string>;

std::unique_ptr<QPrinter> pdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Set explicitly because the format follows from the file name only when it ends in .pdf, and
    // one test prints to a path named plainly "target".
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    return printer;
}

// The line (from 1) on its page at which a word was printed.
int lineOf(const PdfWord& word, const QPrinter& printer, const PrinterSink& sink)
{
    const double top = printer.pageLayout().paintRect(QPageLayout::Point).top();
    const double pitch = sink.lineHeight() * 72.0 / printer.resolution();
    return qRound((word.yMin - top) / pitch) + 1;
}

Lines fromList(const QStringList& list)
{
    Lines lines;
    for (const QString& s : list)
        lines.push_back(s.toStdString());
    return lines;
}

// Gives every line a different word, as in a1, a2, a3, so that a search for the last one cannot
// match an earlier line.
QStringList numbered(const QString& prefix, int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << prefix + QString::number(i);
    return list;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot named without that ending, which then runs once for each row.
class TestPrinterSink : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row. Assigning the new directory deletes the previous
    // one with its files, so no row sees another's output. Only the path of the PDF is set here;
    // the file does not exist until a test creates it.
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        pdf = tmp->filePath(QStringLiteral("sheet.pdf"));
    }

    void sheetOnThreePages_data()
    {
        QTest::addColumn<int>("size");        // QPageSize::PageSizeId
        QTest::addColumn<int>("orientation"); // QPageLayout::Orientation
        QTest::addColumn<double>("marginMm"); // negative: the printer's default

        QTest::newRow("A4 portrait, default margins") << int(QPageSize::A4) << int(QPageLayout::Portrait) << -1.0;
        QTest::newRow("Letter portrait, default margins")
            << int(QPageSize::Letter) << int(QPageLayout::Portrait) << -1.0;
        QTest::newRow("A4 landscape") << int(QPageSize::A4) << int(QPageLayout::Landscape) << -1.0;
        QTest::newRow("A5 portrait, 20 mm margins") << int(QPageSize::A5) << int(QPageLayout::Portrait) << 20.0;
    }

    void sheetOnThreePages()
    {
        QFETCH(int, size);
        QFETCH(int, orientation);
        QFETCH(double, marginMm);
        if (!havePdfToText())
            QSKIP("pdftotext (poppler-utils) is not installed");

        auto printer = pdfPrinter(pdf);
        QVERIFY(printer->setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(size))));
        QVERIFY(printer->setPageOrientation(static_cast<QPageLayout::Orientation>(orientation)));
        // A negative value leaves the margins untouched, so those rows run with whatever the
        // printer starts with.
        if (marginMm >= 0)
            QVERIFY(
                printer->setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm), QPageLayout::Millimeter));

        PrinterSink sink(*printer);
        QVERIFY(writeSheet(sink, defaultSheet()));
        QCOMPARE(pdfPageCount(pdf), 3);

        // The sink's own size choice: a fixed-pitch face at the largest size
        // at which 56 lines of 69 columns fit.
        QVERIFY(QFontInfo(sink.font()).fixedPitch());
        // Measured against the printer, so the widths are in the same device units as the sink's
        // line height and the printer's width and height.
        const QFontMetricsF metrics(sink.font(), printer.get());
        const double lines = PrinterSink::kPageLines * sink.lineHeight() / printer->height();
        const double columns =
            metrics.horizontalAdvance(QString(PrinterSink::kPageColumns, QLatin1Char('M'))) / printer->width();
        QVERIFY2(lines <= 1 && columns <= 1, qPrintable(QStringLiteral("%1 %2").arg(lines).arg(columns)));
        // Both shares must stay within 1 for the text to fit, and the larger must come close to 1,
        // or a bigger font would have fitted. Shares of 0.97 and 0.80 pass; 0.90 and 0.80 fail.
        QVERIFY2(std::max(lines, columns) > 0.95, qPrintable(QStringLiteral("%1 %2").arg(lines).arg(columns)));

        // The form feed takes line 1 of pages 2 and 3, so everything there
        // sits one line lower than on page 1.
        const QList<PdfWord> words = pdfWords(pdf);
        struct Expect {
            int page;
            const char* word;
            int line;
        };
        // These words and line numbers mirror the text of defaultSheet(), so a change to that text
        // has to be carried over here.
        for (const Expect& e : {Expect{1, "XR", 4}, Expect{1, "Section", 8}, Expect{1, "9:", 55}, Expect{2, "XR", 5},
                                Expect{2, "Section", 9}, Expect{2, "Threshhold:", 48}, Expect{3, "XR", 5},
                                Expect{3, "Section", 9}, Expect{3, "Restore", 47}}) {
            const std::optional<PdfWord> w = findWord(words, e.page, QString::fromLatin1(e.word));
            QVERIFY2(w, e.word);
            QCOMPARE(lineOf(*w, *printer, sink), e.line);
        }
        // The widest line, 69 columns, stays inside the printable width.
        const std::optional<PdfWord> widest = findWord(words, 2, QStringLiteral("+)"));
        QVERIFY(widest);
        // Half a point of slack allows for rounding in the reported coordinates.
        QVERIFY(widest->xMax <= printer->pageLayout().paintRect(QPageLayout::Point).right() + 0.5);
    }

    void pageBreaks_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("lastLine"); // where the last text line lands on the last page

        const QString ff = QStringLiteral("\f");
        QTest::newRow("56 lines fill one page") << numbered(QStringLiteral("a"), 56) << 1 << 56;
        QTest::newRow("the 57th line starts a new page") << numbered(QStringLiteral("a"), 57) << 2 << 1;
        QTest::newRow("a closing form feed adds no blank page") << QStringList({"a1", ff}) << 1 << 1;
        QTest::newRow("after a form feed 55 lines fit")
            << QStringList({"a1", ff}) + numbered(QStringLiteral("b"), 55) << 2 << 56;
        QTest::newRow("after a form feed the 56th line starts a new page")
            << QStringList({"a1", ff}) + numbered(QStringLiteral("b"), 56) << 3 << 1;
        QTest::newRow("two form feeds leave one blank page") << QStringList({"a1", ff, ff, "b1"}) << 3 << 2;
        QTest::newRow("a form feed first ends an empty first page") << QStringList({ff, "b1"}) << 2 << 2;
        QTest::newRow("empty lines past the bottom add no page")
            << numbered(QStringLiteral("a"), 56) + QStringList({"", "", ""}) << 1 << 56;
    }

    void pageBreaks()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, pages);
        QFETCH(int, lastLine);
        if (!havePdfToText())
            QSKIP("pdftotext (poppler-utils) is not installed");

        auto printer = pdfPrinter(pdf);
        PrinterSink sink(*printer);
        QVERIFY(writeSheet(sink, fromList(lines)));
        QCOMPARE(pdfPageCount(pdf), pages);

        // Empty lines and form feeds leave no word in the PDF, so the last line with text is the
        // one to look for. Searching on the last expected page also proves that this page is not
        // blank.
        QString last;
        for (const QString& line : lines) {
            if (!line.isEmpty() && line != QLatin1String("\f"))
                last = line;
        }
        const std::optional<PdfWord> w = findWord(pdfWords(pdf), pages, last);
        QVERIFY2(w, qPrintable(last));
        QCOMPARE(lineOf(*w, *printer, sink), lastLine);
    }

    void wideLineGoesOnInTheNextLine()
    {
        if (!havePdfToText())
            QSKIP("pdftotext (poppler-utils) is not installed");
        // 300 characters without a space, so each printed piece comes back as a single word. The
        // changing capital after every nine letters makes a lost or repeated stretch show up in
        // the comparison below.
        QString wide;
        for (int i = 0; i < 30; ++i)
            wide += QStringLiteral("abcdefghi") + QChar(u'A' + i % 26);

        auto printer = pdfPrinter(pdf);
        PrinterSink sink(*printer);
        QVERIFY(writeSheet(sink, {"first", wide.toStdString(), "after"}));

        const QRectF area = printer->pageLayout().paintRect(QPageLayout::Point);
        QString joined;
        int line = 2;
        for (const PdfWord& w : pdfWords(pdf)) {
            if (w.text == QLatin1String("first") || w.text == QLatin1String("after"))
                continue;
            QCOMPARE(lineOf(w, *printer, sink), line++);
            QVERIFY(std::abs(w.xMin - area.left()) < 0.5);
            QVERIFY(w.xMax <= area.right() + 0.5);
            joined += w.text;
        }
        // Equal only if the breaks dropped, doubled or reordered no character.
        QCOMPARE(joined, wide);
        QVERIFY(line > 3); // it did take more than one line
        const std::optional<PdfWord> after = findWord(pdfWords(pdf), 1, QStringLiteral("after"));
        QVERIFY(after);
        QCOMPARE(lineOf(*after, *printer, sink), line);
    }

    void failedOpenIsReportedAndTheNextJobWorks()
    {
        const QString unreachable = tmp->filePath(QStringLiteral("no-such-dir/sheet.pdf"));
        auto printer = pdfPrinter(unreachable);
        PrinterSink sink(*printer);
        QVERIFY(!sink.open());
        // The failed open started no job, so writing and closing must report failure as well.
        QVERIFY(!sink.writeLine("XR OM7000 Configuration Utility"));
        QVERIFY(!sink.close());
        QVERIFY(!QFile::exists(unreachable));

        // The sink is kept and only the printer's file name changes; the next job has to pick up
        // the new name.
        printer->setOutputFileName(pdf);
        QVERIFY(writeSheet(sink, defaultSheet()));
        QCOMPARE(pdfPageCount(pdf), 3);
    }

    void interruptedJobDoesNotBlockTheNext()
    {
        const Lines sheet = defaultSheet();
        auto printer = pdfPrinter(pdf);
        {
            // Abandoned after a page and a bit, as the Print command leaves a
            // job that failed; the sink goes away with it.
            PrinterSink first(*printer);
            QVERIFY(first.open());
            // Indexing is unchecked, so defaultSheet() must keep at least 70 lines.
            for (std::size_t i = 0; i < 70; ++i)
                QVERIFY(first.writeLine(sheet[i]));
        }
        PrinterSink sink(*printer);
        QVERIFY(sink.open());
        for (std::size_t i = 0; i < 70; ++i)
            QVERIFY(sink.writeLine(sheet[i]));
        // The same sink opened again, without a close in between.
        QVERIFY(writeSheet(sink, sheet));
        QCOMPARE(pdfPageCount(pdf), 3);
        if (havePdfToText()) {
            const std::optional<PdfWord> title = findWord(pdfWords(pdf), 1, QStringLiteral("XR"));
            QVERIFY(title);
            QCOMPARE(lineOf(*title, *printer, sink), 4);
        }
    }

    void nothingGoesOutsideAJob()
    {
        auto printer = pdfPrinter(pdf);
        PrinterSink sink(*printer);
        QVERIFY(!sink.writeLine("x"));
        QVERIFY(!sink.writeLine("\f"));
        QVERIFY(!sink.close());
        QVERIFY(writeSheet(sink, {"x"}));
        QVERIFY(!sink.writeLine("after the close"));
        QVERIFY(!sink.close());
        // A single page shows that the calls refused before and after the job left nothing in the
        // file.
        QCOMPARE(pdfPageCount(pdf), 1);
    }

    // Onto a full disk: Qt's PDF writer itself reports success there. The
    // earlier file stays byte for byte and no temporary file is left.
    void fullDiskKeepsTheEarlierFile()
    {
        SmallFilesystem disk(1024);
        if (!disk.isMounted())
            QSKIP(qPrintable(disk.why()));
        const QString target = disk.filePath(QStringLiteral("sheet.pdf"));
        auto printer = pdfPrinter(target);
        PrinterSink sink(*printer);
        QVERIFY(writeSheet(sink, {"an earlier sheet"}));
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        const QByteArray before = earlier.readAll();
        earlier.close();
        // Filled only after the first sheet is written, since the test needs an intact earlier
        // file on the disk to compare with.
        QVERIFY(disk.fill());

        QVERIFY(!writeSheet(sink, defaultSheet()));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), before);
        // Hidden entries are listed too, so a leftover temporary file with a leading dot would be
        // noticed. The names come back sorted, which is why their order here matters.
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{QStringLiteral("filler"), QStringLiteral("sheet.pdf")}));

        // Room again, the same sink prints.
        QVERIFY(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        QVERIFY(writeSheet(sink, defaultSheet()));
        QCOMPARE(pdfPageCount(target), 3);
    }

    void targetThatIsNoRegularFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("character device") << "device";
        QTest::newRow("folder") << "folder";
        QTest::newRow("symbolic link to a FIFO") << "link";
    }

    // Refused at once, never opened: a FIFO would block the window for good.
    void targetThatIsNoRegularFileIsRefused()
    {
        QFETCH(QString, kind);
        const QString target = tmp->filePath(QStringLiteral("target"));
        const QByteArray path = QFile::encodeName(target);
        if (kind == QLatin1String("fifo") || kind == QLatin1String("link")) {
            // In the link case the FIFO gets a path of its own and the target is a symbolic link
            // to it; otherwise the FIFO is the target itself.
            const QString fifo = kind == QLatin1String("link") ? tmp->filePath(QStringLiteral("fifo")) : target;
            QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
            if (kind == QLatin1String("link"))
                QVERIFY(QFile::link(fifo, target));
        } else if (kind == QLatin1String("device")) {
            // The same device as /dev/null, made here.
            if (::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("mknod needs root");
        } else {
            QVERIFY(QDir(tmp->path()).mkdir(QStringLiteral("target")));
        }
        // stat() follows symbolic links, so in the link case this records the FIFO behind it. If
        // the link were replaced by a regular file, the inode compared below would differ.
        struct stat before {};
        QCOMPARE(::stat(path.constData(), &before), 0);

        auto printer = pdfPrinter(target);
        PrinterSink sink(*printer);
        QVERIFY(!sink.open());
        QVERIFY(!writeSheet(sink, defaultSheet()));
        struct stat after {};
        QCOMPARE(::stat(path.constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        // QDir::System is needed for FIFOs and device nodes to be listed at all. The link case has
        // two entries, the FIFO and the link; the others have just the target.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
                 kind == QLatin1String("link") ? 2 : 1);
    }

    void pdfKeepsTheModeOfTheFileItReplaces()
    {
        {
            // The inner block closes the file, and so flushes it, before its permissions are set
            // and the sink replaces it.
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        QVERIFY(QFile::setPermissions(pdf, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        auto printer = pdfPrinter(pdf);
        printer->setDocName(QStringLiteral("XR OM7000 switch settings - site.om7"));
        PrinterSink sink(*printer);
        QVERIFY(writeSheet(sink, defaultSheet()));
        // The mask keeps the owner, group and other digits and drops the 0x0700 bits, which
        // describe the current user and would otherwise spoil the comparison. Read and write for
        // the owner plus read for the group is 0x6040.
        QCOMPARE(QFileInfo(pdf).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // A PDF ends with this marker, so a file cut short would fail here; trimming removes the
        // line break after it.
        QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        if (havePdfToText())
            QCOMPARE(pdfTitle(pdf), QStringLiteral("XR OM7000 switch settings - site.om7"));
    }

private:
    std::unique_ptr<QTemporaryDir> tmp;
    // Path inside tmp, renewed by init(). The _data functions run before init() for their rows, so
    // they cannot use it.
    QString pdf;
};

// Supplies main() with the application object that Qt needs before fonts can be used. The moc
// output is included after it because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_MAIN(TestPrinterSink)
#include "test_printersink.moc"
