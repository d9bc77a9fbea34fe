/*
 * Runs om7tool on settings files written for each test and checks exit status, output, error lines
 * and the files left behind. Printed text is compared with the stored fixture or with
 * sheetAfterOpening, which gives the sheet as lines in this process. PDFs are read back with the
 * poppler tools, and tests that need these are skipped where they are missing. Each test, and each
 * data row, works in a fresh temporary directory that init creates and settings() writes into.
 */
#include <QtTest>

#include "toolrun.h"

#include <sys/stat.h>

#include <functional>

#include "oddsettings.h"
#include "pdfpages.h"
#include "sheet.h"
#include "settingsfileqt.h"

using Setup = std::function<void(Configuration&)>;
Q_DECLARE_METATYPE(Setup)

namespace {

// An unreadable fixture gives an empty array, which then fails the check of its ending in
// sheetIsTheFixtureForDefaults.
QByteArray fixture()
{
    QFile file(QStringLiteral(OM7_FIXTURES "/default-sheet.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// pdftotext drops the spaces at the end of a line.
QByteArray trimRight(QByteArray line)
{
    while (line.endsWith(' '))
        line.chop(1);
    return line;
}

} // namespace

class TestSheetCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test and before each data row. Assigning the new directory
    // destroys the old one and deletes its files, so no row sees the output of another.
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }

    void sheetIsTheFixtureForDefaults()
    {
        const QString file = settings([](Configuration&) {});
        const Run r = tool({"sheet", file});
        QCOMPARE(r.status, 0);
        // Without the last form feed, which would eject a blank page.
        QVERIFY(fixture().endsWith("\n\f\n"));
        // Takes off the form feed and its line end but keeps the line end of the last printed
        // line.
        QCOMPARE(r.out, fixture().chopped(2));
    }

    // Unlike an index that a label depends on, a CT index past the end of its list is no error:
    // the value is left out, the ":5" remains and the status is 0.
    void sheetPrintsAnEmptyValueOutsideAList()
    {
        const QString file = settings([](Configuration& c) { c.CTIndex = 600; });
        const Run r = tool({"sheet", file});
        QCOMPARE(r.status, 0);
        // The line ends on both sides make this a match of a whole line.
        QVERIFY(r.out.contains("\n      Current Transformer Primary:  :5\n"));
    }

    // om7tool's sheet is the window's printout of the file just opened:
    // the record as the pages leave it, also where that differs from the file.
    void sheetFollowsThePages_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QByteArray>("line");
        // -1 from the empty drop-down: all eight switches of position 3 ON,
        // the ninth bit OFF.
        QTest::newRow("CTIndex 512") << Setup([](Configuration& c) { c.CTIndex = 512; })
                                     << QByteArray("Switch #3:      ON   ON   ON   ON   ON   ON   ON   ON  ");
        // BuildSheet given this record directly would print Kilo. Here the record passes through
        // the pages first, and the result is Mega.
        QTest::newRow("Kilo and Mega both true") << Setup([](Configuration& c) {
            c.Version104 = 1;
            c.KiloUnits = 1;
            c.MegaUnits = 1;
        }) << QByteArray("   Display Units:                Mega");
    }

    // Looks for the one telling line first, so that a failure shows it directly, and then compares
    // the whole text with the sheet built in this process from the same record.
    void sheetFollowsThePages()
    {
        QFETCH(Setup, setup);
        QFETCH(QByteArray, line);
        Configuration c;
        LoadDefaults(c);
        setup(c);
        const Run r = tool({"sheet", settings(setup)});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.split('\n').contains(line), r.out.constData());
        QByteArray expected;
        for (const std::string& l : sheetAfterOpening(c))
            expected += QByteArray::fromStdString(l) + '\n';
        // The expected text ends in the last form-feed line, which the tool does not print; those
        // two bytes are dropped before comparing.
        QCOMPARE(r.out, expected.chopped(2));
    }

    // Random files with indexes outside their lists: om7tool prints what the
    // window would.
    void sheetOfOddFiles()
    {
        // A fixed seed gives the same 50 records in each run, so a failure can be repeated. The
        // generator is made outside the loop because a new one in each round would repeat the
        // first record.
        QRandomGenerator random(2026);
        for (int i = 0; i < 50; ++i) {
            const Configuration c = oddSettings(random, true);
            // Replaces the defaults as a whole, so the file holds the random record and nothing of
            // LoadDefaults.
            const QString file = settings([&c](Configuration& to) { to = c; });
            const Run r = tool({"sheet", file});
            QCOMPARE(r.status, 0);
            QByteArray expected;
            for (const std::string& l : sheetAfterOpening(c))
                expected += QByteArray::fromStdString(l) + '\n';
            QCOMPARE(r.out, expected.chopped(2));
        }
    }

    // Both commands have to fail alike, so the two bad records are run through each of them with
    // the same expected message.
    void uncomputableLabelWritesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QByteArray>("message");

        const Setup alarm1 = [](Configuration& c) { c.Alarm1.UnderIndex = 9; };
        const Setup alarm2 = [](Configuration& c) { c.Alarm2.OverIndex = -1; };
        const QByteArray under1 = "Alarm1.UnderIndex 9 is outside its list (0..7)";
        const QByteArray over2 = "Alarm2.OverIndex -1 is outside its list (0..7)";
        QTest::newRow("sheet, Alarm1 under outside its list") << "sheet" << alarm1 << under1;
        QTest::newRow("sheet, Alarm2 over outside its list") << "sheet" << alarm2 << over2;
        QTest::newRow("pdf, Alarm1 under outside its list") << "pdf" << alarm1 << under1;
        QTest::newRow("pdf, Alarm2 over outside its list") << "pdf" << alarm2 << over2;
    }

    void uncomputableLabelWritesNothing()
    {
        QFETCH(QString, command);
        QFETCH(Setup, setup);
        QFETCH(QByteArray, message);

        const QString file = settings(setup);
        const QString out = tmp->filePath(QStringLiteral("out.pdf"));
        QStringList args = {command, file};
        if (command == QLatin1String("pdf"))
            args << "-o" << out;
        const Run r = tool(args);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.out, QByteArray());
        const QList<QByteArray> errors = toolLines(r.err);
        QCOMPARE(errors.size(), 1);
        // Among many files, the one at fault is named.
        QCOMPARE(errors[0], "om7tool " + command.toUtf8() + ": " + QFile::encodeName(file) + ": " + message);
        // The settings file is expected to be the sole entry, which rules out the output file as
        // well as a temporary one left beside it.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    }

    // Two ways to fail: labels that cannot be computed, with an older file at the output path, and
    // an output directory that does not exist.
    void failedPdfLeavesAnEarlierFileAlone()
    {
        const QString bad = settings([](Configuration& c) { c.LineACIndex = 16; });
        const QString out = tmp->filePath(QStringLiteral("out.pdf"));
        {
            // The block closes the file before the tool runs, so its content is flushed to disk
            // and no handle is left open on it.
            QFile old(out);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        QCOMPARE(tool({"pdf", bad, "-o", out}).status, 1);
        QFile old(out);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier"));

        const QString unreachable = tmp->filePath(QStringLiteral("no-such-dir/out.pdf"));
        // The settings are valid this time, so the failure comes from the path alone. The missing
        // directory must not be created on the way.
        const Run r = tool({"pdf", settings([](Configuration&) {}), "-o", unreachable});
        QCOMPARE(r.status, 1);
        QCOMPARE(toolLines(r.err).size(), 1);
        QVERIFY(!QFileInfo::exists(QFileInfo(unreachable).path()));
    }

    // The real job through the real sink: three pages whose text, read back
    // in the face's own columns, is the sheet.
    void pdfShowsTheSheetInColumns()
    {
        if (!havePdfToText())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QString file = settings([](Configuration&) {});
        const QString out = tmp->filePath(QStringLiteral("sheet.pdf"));
        {
            // Replaced as a whole on success.
            QFile old(out);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        const Run r = tool({"pdf", file, "-o", out});
        QCOMPARE(r.status, 0);
        QCOMPARE(pdfPageCount(out), 3);
        // The mask can only be read by setting it, so it is set to 0 and put back at once. With
        // 022 the new PDF must be readable by others; with 077 it must not.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // A plain new file, not a private temporary one.
        QCOMPARE(bool(QFileInfo(out).permissions() & QFile::ReadOther), !(mask & S_IROTH));

        // The dashes under the switch numbers give the face's column width.
        const QList<PdfWord> words = pdfWords(out);
        const std::optional<PdfWord> dashes = findWord(words, 1, QStringLiteral("----------"));
        QVERIFY(dashes);
        // Ten dashes in a fixed-pitch face span ten columns. pdftotext gets this width further
        // down, so that its text columns match those of the sheet.
        const double column = (dashes->xMax - dashes->xMin) / 10;

        // Titles: pages 2 and 3 sit one line lower, the form feed's line.
        const std::optional<PdfWord> row1 = findWord(words, 1, QStringLiteral("#1:"));
        const std::optional<PdfWord> rowF = findWord(words, 1, QStringLiteral("#F:"));
        QVERIFY(row1 && rowF);
        // Rows 1 and F are 14 lines apart, which gives the line height in points. Distances are
        // divided by it and rounded, so small offsets in the PDF do not matter.
        const double pitch = (rowF->yMin - row1->yMin) / 14;
        // Indexed by page number from 1; element 0 is not used.
        double title[4] = {};
        for (int page = 1; page <= 3; ++page) {
            const std::optional<PdfWord> t = findWord(words, page, QStringLiteral("XR"));
            const std::optional<PdfWord> s = findWord(words, page, QStringLiteral("Section"));
            QVERIFY(t && s);
            title[page] = t->yMin;
            QCOMPARE(qRound((s->yMin - t->yMin) / pitch), 4);
        }
        QCOMPARE(qRound((row1->yMin - title[1]) / pitch), 9); // row 1 on line 13, title on 4
        QCOMPARE(qRound((title[2] - title[1]) / pitch), 1);
        QCOMPARE(qRound((title[3] - title[1]) / pitch), 1);

        // Column by column: every printed line, left margin taken off.
        const QList<QByteArray> pdfPages =
            pdfToText({"-layout", "-fixed", QString::number(column, 'f', 4)}, out).split('\f');
        const QList<QByteArray> sheetPages = tool({"sheet", file}).out.split('\f');
        QVERIFY(pdfPages.size() >= 3 && sheetPages.size() == 3);
        for (int page = 0; page < 3; ++page) {
            // Drops blank lines on both sides, since their number can differ between the PDF's
            // text and the sheet. Vertical positions were checked by the measurements above.
            auto printed = [](const QByteArray& text) {
                QList<QByteArray> lines;
                for (const QByteArray& line : text.split('\n')) {
                    if (!line.trimmed().isEmpty())
                        lines << line;
                }
                return lines;
            };
            QList<QByteArray> got = printed(pdfPages[page]);
            const QList<QByteArray> want = printed(sheetPages[page]);
            QVERIFY(!got.isEmpty());
            // The title starts in the sheet's first column, so the place where it is found is the
            // width of the left margin. Each line must be blank up to there and match the sheet
            // after it.
            const qsizetype indent = got[0].indexOf("XR OM7000");
            QVERIFY(indent >= 0);
            QCOMPARE(got.size(), want.size());
            for (qsizetype i = 0; i < got.size(); ++i) {
                QVERIFY2(got[i].left(indent).trimmed().isEmpty(), got[i].constData());
                QCOMPARE(trimRight(got[i].mid(indent)), trimRight(want[i]));
            }
        }
    }

    // Several files, one sheet after another: the text joined by form feeds
    // with none after the last page; the PDF with each sheet from a new page,
    // laid out as the first.
    void severalFilesOneAfterAnother()
    {
        if (!havePdfToText())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QString a = settings([](Configuration&) {}, QStringLiteral("a.om7"));
        const QString b = settings([](Configuration& c) { c.CTIndex = 300; }, QStringLiteral("b.om7"));
        const Run one = tool({"sheet", a});
        const Run two = tool({"sheet", a, b});
        QCOMPARE(two.status, 0);
        // Two sheets of three pages have six form feeds, less the one after the last page.
        QCOMPARE(two.out.count('\f'), 5);
        QVERIFY(two.out.startsWith(one.out + "\f\n"));
        QVERIFY(two.out.endsWith("Restore Load:    10%\n"));
        QVERIFY(two.out.contains("Primary:  2250:5\n"));

        const QString out = tmp->filePath(QStringLiteral("two.pdf"));
        const Run r = tool({"pdf", a, b, a, "-o", out});
        QCOMPARE(r.status, 0);
        QCOMPARE(pdfPageCount(out), 9);
        const QList<PdfWord> words = pdfWords(out);
        // The second and third sheets start on pages 4 and 7. Their titles must be as high as on
        // page 1, not one line lower as on a page that follows a form feed within a sheet.
        for (int page : {1, 4, 7}) {
            const std::optional<PdfWord> title = findWord(words, page, QStringLiteral("XR"));
            const std::optional<PdfWord> first = findWord(words, 1, QStringLiteral("XR"));
            QVERIFY(title && first);
            QCOMPARE(title->yMin, first->yMin);
        }
        const QList<QByteArray> pages = pdfToText({"-layout"}, out).split('\f');
        QVERIFY(pages.size() >= 9);
        // Parts count from 0: 4 is page 5, the second page of b, while 1 and 7 are the second
        // pages of the two copies of a.
        QVERIFY(pages[4].contains("2250:5") && !pages[7].contains("2250:5") && !pages[1].contains("2250:5"));
        QCOMPARE(pdfInfo(out, "Title"), QStringLiteral("XR OM7000 switch settings - a.om7 and 2 more"));

        // The first file is good, but one that cannot be read fails the whole job. A PDF of a
        // alone would have three pages, so nine show that the old one was kept.
        const Run bad = tool({"pdf", a, tmp->filePath(QStringLiteral("missing.om7")), "-o", out});
        QCOMPARE(bad.status, 1);
        QCOMPARE(toolLines(bad.err).size(), 1);
        QCOMPARE(pdfPageCount(out), 9); // the earlier PDF stays
    }

    // The paper: as asked, else the locale's where no printer has one (the
    // print service here is one that does not exist).
    void pdfPaper_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("size");
        QTest::newRow("A4 asked") << QStringList{"--paper", "A4"} << "en_US.UTF-8"
                                  << "595 x 842 pts (A4)";
        QTest::newRow("Letter asked") << QStringList{"--paper", "letter"} << "de_DE.UTF-8"
                                      << "612 x 792 pts (letter)";
        QTest::newRow("Legal asked") << QStringList{"--paper", "Legal"} << "en_GB.UTF-8"
                                     << "612 x 1008 pts";
        QTest::newRow("en_US measures in US units") << QStringList{} << "en_US.UTF-8"
                                                    << "612 x 792 pts (letter)";
        QTest::newRow("en_GB") << QStringList{} << "en_GB.UTF-8"
                               << "595 x 842 pts (A4)";
        QTest::newRow("de_DE") << QStringList{} << "de_DE.UTF-8"
                               << "595 x 842 pts (A4)";
    }

    void pdfPaper()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, locale);
        QFETCH(QString, size);
        if (!havePdfToText())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        // LC_ALL overrides the other locale variables of the machine running the test. The print
        // service is pointed at a path that does not exist, so a real printer's default paper
        // cannot change the result.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("CUPS_SERVER"), tmp->filePath(QStringLiteral("no-print-service")));
        const QString out = tmp->filePath(QStringLiteral("paper.pdf"));
        const Run r = tool(QStringList{"pdf", settings([](Configuration&) {}), "-o", out} + options, env);
        QCOMPARE(r.status, 0);
        QCOMPARE(pdfInfo(out, "Page size"), size);
        QCOMPARE(pdfPageCount(out), 3);
    }

    // An unknown paper is refused with one line that lists the accepted names and repeats the one
    // given.
    void pdfPaperMustBeKnown()
    {
        const Run r = tool(
            {"pdf", settings([](Configuration&) {}), "-o", tmp->filePath(QStringLiteral("x.pdf")), "--paper", "A3"});
        QCOMPARE(r.status, 1);
        QCOMPARE(toolLines(r.err), QList<QByteArray>{"om7tool pdf: --paper must be A4, Letter or Legal, not 'A3'"});
    }

private:
    // Writes the defaults plus `setup` and returns the path, or an empty string if writing fails.
    // The default name is the same on each call, so a second call in one test overwrites the first
    // file; tests that need two files at once pass names. `setup` is called unchecked and must not
    // be empty.
    QString settings(const Setup& setup, const QString& name = QStringLiteral("settings.om7"))
    {
        Configuration c;
        LoadDefaults(c);
        setup(c);
        const QString file = tmp->filePath(name);
        if (!writeSettingsFile(file, c))
            return {};
        return file;
    }

    // Set by init before each test and replaced there, so a path from an earlier test is no longer
    // valid.
    std::unique_ptr<QTemporaryDir> tmp;
};

QTEST_GUILESS_MAIN(TestSheetCli)
#include "test_sheetcli.moc"
