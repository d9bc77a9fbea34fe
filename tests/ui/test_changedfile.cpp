// File/Save of a file the window read or saved, after another program
// changed, replaced or removed it: nothing is overwritten unasked.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "filelayout.h"
#include "settingsfileqt.h"
#include "settingsfixture.h"
#include "windowfixture.h"

using Rows = QStringList;

namespace {

// What the other program writes: a CT and an alarm level of its own.
Configuration othersSettings()
{
    Configuration c = defaultSettings();
    c.CTIndex = 7;
    c.Alarm1.OverIndex = 3;
    return c;
}

QByteArray bytesOf(const Configuration& c)
{
    const SettingsBytes b = encodeSettingsFile(c);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// The other program's 76 bytes over the start of the file, at once: the
// same size, perhaps within the same tick of the file system's clock.
bool rewriteInPlace(const QString& path)
{
    const QByteArray bytes = bytesOf(othersSettings());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    const bool done = fd >= 0 && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
    return ::close(fd) == 0 && done;
}

// A new file renamed over the name, as editors and om7tool save.
bool replaceByRename(const QString& path)
{
    QFile f(path + QStringLiteral(".new"));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytesOf(othersSettings())) != 76)
        return false;
    f.close();
    return ::rename(QFile::encodeName(f.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

int ctOnDisk(const QString& path)
{
    Configuration c = defaultSettings();
    return readSettingsFile(path, c) ? int(c.CTIndex) : -1;
}

} // namespace

class TestChangedFile : public QObject, public WindowFixture {
    Q_OBJECT

    QString site() const { return dir->filePath(QStringLiteral("site.om7")); }
    QString saved() const { return QStringLiteral("information [OK] Configuration saved to ") + site(); }
    QString question(const QString& what, bool sinceSave = false) const
    {
        const QString ask = what == QStringLiteral("deleted or moved away")
                                ? QStringLiteral("Save these settings under that name?")
                                : QStringLiteral("Replace it with these settings?");
        return QStringLiteral("warning [Yes No] ") + site() + QStringLiteral(" has been ") + what +
               (sinceSave ? QStringLiteral(" since it was last saved. ") : QStringLiteral(" since it was opened. ")) +
               ask;
    }
    void save() const { controlNamed<QAction>("Save1")->trigger(); }

    // The window shows site.om7 (CT 2) and the user picked CT 5. Without
    // the file, the window opened the name (with its read error, CT 0).
    bool openAndEdit(bool fileThere = true)
    {
        Configuration start = defaultSettings();
        start.CTIndex = 2;
        if (fileThere && !writeSettingsFile(site(), start))
            return false;
        form->openFile(site());
        desktop->log.clear();
        list("CTCB")->setCurrentIndex(5);
        return true;
    }

private Q_SLOTS:
    void init() { QVERIFY(startWindow()); }
    void cleanup() { stopWindow(); }

    // Each change, each answer, and a second Save: after Yes (or no
    // change) the window knows the file it wrote and saves without asking;
    // after No it still does not, and asks again.
    void saveAfterAnotherProgram_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("written");
        QTest::newRow("unchanged: saved, nothing asked") << "none"
                                                         << ""
                                                         << "" << true;
        QTest::newRow("rewritten in place, Yes: saved") << "rewritten"
                                                        << "Yes"
                                                        << "changed by another program" << true;
        QTest::newRow("rewritten in place, No: its bytes stay") << "rewritten"
                                                                << "No"
                                                                << "changed by another program" << false;
        QTest::newRow("replaced by rename, Yes: saved") << "replaced"
                                                        << "Yes"
                                                        << "replaced by another file" << true;
        QTest::newRow("replaced by rename, No: its file stays") << "replaced"
                                                                << "No"
                                                                << "replaced by another file" << false;
        QTest::newRow("removed, Yes: written again") << "removed"
                                                     << "Yes"
                                                     << "deleted or moved away" << true;
        QTest::newRow("removed, No: still gone") << "removed"
                                                 << "No"
                                                 << "deleted or moved away" << false;
        // A name opened that held no file yet.
        QTest::newRow("new name still free: saved, nothing asked") << "still free"
                                                                   << ""
                                                                   << "" << true;
        QTest::newRow("new name created meanwhile, Yes: saved") << "created"
                                                                << "Yes"
                                                                << "created by another program" << true;
        QTest::newRow("new name created meanwhile, No: its file stays") << "created"
                                                                        << "No"
                                                                        << "created by another program" << false;
    }
    void saveAfterAnotherProgram()
    {
        QFETCH(QString, change);
        QFETCH(QString, answer);
        QFETCH(QString, asked);
        QFETCH(bool, written);
        const bool newName = change == QStringLiteral("still free") || change == QStringLiteral("created");
        QVERIFY(openAndEdit(!newName));
        if (change == QStringLiteral("created"))
            QVERIFY(replaceByRename(site()));
        else if (change == QStringLiteral("rewritten"))
            QVERIFY(rewriteInPlace(site()));
        else if (change == QStringLiteral("replaced"))
            QVERIFY(replaceByRename(site()));
        else if (change == QStringLiteral("removed"))
            QVERIFY(QFile::remove(site()));
        const QByteArray others = contents(site());

        for (int round = 0; round < 2; ++round) {
            desktop->log.clear();
            Rows expected;
            if (!asked.isEmpty() && (round == 0 || !written)) {
                desktop->buttons << (answer == QStringLiteral("Yes") ? QMessageBox::Yes : QMessageBox::No);
                expected << question(asked) + QStringLiteral(" -> ") + answer;
            }
            if (written)
                expected << saved();
            save();
            QCOMPARE(desktop->log, expected);
            QVERIFY(desktop->buttons.isEmpty());
            // The user's pick stays on the page whatever was answered.
            QCOMPARE(list("CTCB")->currentIndex(), 5);
            QCOMPARE(seam(*form).fileName(), site());
            if (written) {
                QCOMPARE(int(seam(*form).config().CTIndex), 5);
                QCOMPARE(ctOnDisk(site()), 5);
            } else {
                // Unsaved: the record still holds what was read.
                QCOMPARE(int(seam(*form).config().CTIndex), newName ? 0 : 2);
                QCOMPARE(contents(site()), others);
            }
        }
    }

    // After a Save the window knows the file it wrote, and says so when
    // asking; Save As asks nothing (its dialog asks before replacing).
    void changeAfterASave()
    {
        QVERIFY(openAndEdit());
        save();
        QVERIFY(replaceByRename(site()));
        desktop->log.clear();
        desktop->buttons << QMessageBox::No;
        save();
        QCOMPARE(desktop->log,
                 Rows{question(QStringLiteral("replaced by another file"), true) + QStringLiteral(" -> No")});

        QVERIFY(rewriteInPlace(site()));
        desktop->log.clear();
        desktop->saveNames << site();
        controlNamed<QAction>("SaveAs1")->trigger();
        QCOMPARE(desktop->log, (Rows{QStringLiteral("save dialog -> ") + site(), saved()}));
        QCOMPARE(ctOnDisk(site()), 5);
    }

    // The check is made under the lock the save takes: a writer that holds
    // the lock when the Save starts and changes the file before it lets go
    // is seen, not overwritten.
    void changeUnderTheLockIsSeen()
    {
        QVERIFY(openAndEdit());
        std::atomic<bool> locked = false;
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(site()).constData(), O_WRONLY | O_CLOEXEC);
            ::flock(fd, LOCK_EX);
            locked = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const QByteArray bytes = bytesOf(othersSettings());
            (void)!::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0);
            ::close(fd);
        });
        while (!locked)
            std::this_thread::yield();
        desktop->buttons << QMessageBox::No;
        save();
        writer.join();
        QCOMPARE(desktop->log, Rows{question(QStringLiteral("changed by another program")) + QStringLiteral(" -> No")});
        QCOMPARE(contents(site()), bytesOf(othersSettings()));
    }
};

QTEST_MAIN(TestChangedFile)
#include "test_changedfile.moc"
