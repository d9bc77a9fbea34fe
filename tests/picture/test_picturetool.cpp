/*
 * Runs the tool's picture command on settings files made in a temporary folder and checks its exit
 * status, its output and the files it leaves behind. The expected image is painted in the test
 * itself from the same configuration that was written to the settings file, then compared pixel by
 * pixel with the PNG. The failure tests share one pattern: exit status 1, a single line of error
 * text and no new file in the folder.
 */
#include <QtTest>

#include "toolrun.h"

#include <csignal>

#include <sys/resource.h>

#include "bankpicture.h"
#include "configuration.h"
#include "settingsfileqt.h"
#include "switchbank.h"
#include "switchgeometry.h"

namespace {

} // namespace

class TestPictureTool : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Qt Test calls this before every data row, and replacing the pointer deletes the previous
        // folder, so no row sees files left by another.
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }

    void drawsTheFileSettings_data()
    {
        QTest::addColumn<int>("ctIndex");
        QTest::newRow("defaults") << 0;
        QTest::newRow("CT primary 2250") << 300;
    }

    // The PNG is the stored picture with the file's pattern drawn in and
    // nothing marked: the program right after opening the file.
    void drawsTheFileSettings()
    {
        QFETCH(int, ctIndex);
        Configuration c;
        LoadDefaults(c);
        c.CTIndex = static_cast<std::int16_t>(ctIndex);
        const QString file = tmp->filePath(QStringLiteral("s.om7"));
        const QString png = tmp->filePath(QStringLiteral("s.png"));
        QVERIFY(writeSettingsFile(file, c));

        const Run r = tool({"picture", file, "-o", png});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(toolLines(r.err).isEmpty(), r.err.constData());

        QImage want = loadSwitchPicture();
        const SwitchBank bank = SetSwitches(c);
        // Passing one bank as both arguments leaves no difference between them to mark.
        paintBanks(want, bank, bank);
        // QImage equality also compares the pixel format, and the PNG reader picks its own, so the
        // loaded image is converted first.
        const QImage got = QImage(png).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(got, want);
        // The comparison above would still pass if both pictures held the changed colour, so its
        // absence is checked separately.
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                if (got.pixel(x, y) == SwitchGeometry::kChangedColour)
                    QFAIL(qPrintable(QStringLiteral("red at (%1, %2)").arg(x).arg(y)));
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        // The @ stands for the temporary folder, whose path is not known yet because Qt Test
        // builds the rows before it calls init.
        QTest::newRow("no such settings file")
            << QStringList{"picture", "@/none.om7", "-o", "@/out.png"} << QByteArray("om7tool picture: cannot read");
        QTest::newRow("no -o") << QStringList{"picture", "@/s.om7"} << QByteArray("missing -o FILE");
        QTest::newRow("-o without a name")
            << QStringList{"picture", "@/s.om7", "-o"} << QByteArray("-o needs a file name");
        QTest::newRow("two settings files") << QStringList{"picture", "@/s.om7", "@/s.om7", "-o", "@/out.png"}
                                            << QByteArray("expected one settings file");
        QTest::newRow("output folder missing")
            << QStringList{"picture", "@/s.om7", "-o", "@/no/out.png"} << QByteArray("cannot write @/no/out.png");
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        Configuration c;
        LoadDefaults(c);
        QVERIFY(writeSettingsFile(tmp->filePath(QStringLiteral("s.om7")), c));
        for (QString& a : args)
            a.replace(u'@', tmp->path());
        message.replace('@', tmp->path().toUtf8());

        const Run r = tool(args);
        QCOMPARE(r.status, 1);
        QVERIFY(r.out.isEmpty());
        const QList<QByteArray> lines = toolLines(r.err);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(message), r.err.constData());
        QVERIFY2(!QFile::exists(tmp->filePath(QStringLiteral("out.png"))), "nothing is written on error");
        QVERIFY(!QFile::exists(tmp->filePath(QStringLiteral("no"))));
    }

    // A disk that fills up part-way through the PNG: a child with a
    // file-size limit. The earlier picture must survive whole, with no
    // half-written file left beside it.
    void writeCutShortKeepsTheOldPicture()
    {
        Configuration c;
        LoadDefaults(c);
        const QString file = tmp->filePath(QStringLiteral("s.om7"));
        QVERIFY(writeSettingsFile(file, c));
        const QString png = tmp->filePath(QStringLiteral("old.png"));
        {
            QFile f(png);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }

        QProcess p;
        // This runs in the child between fork and exec, so the test process keeps its own limits.
        // An ignored signal stays ignored across exec; otherwise SIGXFSZ would kill the tool at
        // the limit instead of letting its write fail with an error it can report.
        p.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The limit is in bytes, and the test only works while the finished PNG is larger than
            // 1000.
            const rlimit rl{1000, 1000};
            ::setrlimit(RLIMIT_FSIZE, &rl);
        });
        p.start(QStringLiteral(OM7TOOL_PATH), {"picture", file, "-o", png});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        const QList<QByteArray> lines = toolLines(p.readAllStandardError());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains("cannot write"));

        QFile f(png);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
        // Hidden files are listed too, so a leftover temporary file with a leading dot would fail
        // the comparison. QDir sorts by name, hence old.png before s.om7.
        QCOMPARE(QDir(tmp->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("old.png"), QStringLiteral("s.om7")}));
    }

private:
    std::unique_ptr<QTemporaryDir> tmp;
};

QTEST_GUILESS_MAIN(TestPictureTool)
#include "test_picturetool.moc"
