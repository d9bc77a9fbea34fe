#include <QtTest>

#include <string>

#include "filemessages.h"

// Messages are cut as the window's message boxes cut them: at 255 UTF-16
// code units, which is what QString::left counts.
class TestFileMessages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cutAsTheWindowCuts_data()
    {
        QTest::addColumn<QString>("text");
        const QString path = QStringLiteral("/home/user/meters/");
        QTest::newRow("short") << readMessage("site.om7").c_str();
        QTest::newRow("ASCII, long") << QString::fromStdString(
            readMessage((path.repeated(20) + QStringLiteral("a.om7")).toStdString()));
        QTest::newRow("two- and three-byte characters")
            << QString::fromStdString(readErrorMessage(QStringLiteral("Zählerstände/€").repeated(30).toStdString()));
        // A character outside the basic plane is two code units.
        QTest::newRow("surrogate pairs, cut between two")
            << QString::fromStdString(savedMessage(QString::fromUcs4(U"x\U0001F50C").repeated(200).toStdString()));
    }
    void cutAsTheWindowCuts()
    {
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(shortMessage(text.toStdString())), text.left(255));
    }

    // Qt would cut a pair in two; the core leaves the character out whole.
    void aStraddlingCharacterIsLeftOut()
    {
        const std::string text = std::string(254, 'a') + "\U0001F50C" + "b";
        QCOMPARE(shortMessage(text), std::string(254, 'a'));
    }

    // The question before overwriting another program's change always ends
    // in the question: a long name loses its middle, never its start (where)
    // or its end (which file).
    void changedFileQuestionKeepsTheQuestion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("sinceSave");
        QTest::addColumn<QString>("whole");
        const QString site = QStringLiteral("/home/user/site.om7");
        QTest::newRow("changed, after Open")
            << site << int(FileChange::Changed) << false
            << QStringLiteral("/home/user/site.om7 has been changed by another program since it was opened. "
                              "Replace it with these settings?");
        QTest::newRow("replaced, after a save")
            << site << int(FileChange::Replaced) << true
            << QStringLiteral("/home/user/site.om7 has been replaced by another file since it was last saved. "
                              "Replace it with these settings?");
        QTest::newRow("removed") << site << int(FileChange::Removed) << false
                                 << QStringLiteral(
                                        "/home/user/site.om7 has been deleted or moved away since it was opened. "
                                        "Save these settings under that name?");
        QTest::newRow("created") << site << int(FileChange::Created) << false
                                 << QStringLiteral(
                                        "/home/user/site.om7 has been created by another program since it was opened. "
                                        "Replace it with these settings?");
        const QString deep = QStringLiteral("/home/user/") + QStringLiteral("Zählerstände/").repeated(30) +
                             QString::fromUcs4(U"\U0001F50C").repeated(20) + QStringLiteral("/site.om7");
        QTest::newRow("long name with wide characters") << deep << int(FileChange::Changed) << false << QString();
        QTest::newRow("long ASCII name") << QStringLiteral("/srv/") + QStringLiteral("meters/").repeated(60) +
                                                QStringLiteral("north.om7")
                                         << int(FileChange::Removed) << true << QString();
    }
    void changedFileQuestionKeepsTheQuestion()
    {
        QFETCH(QString, name);
        QFETCH(int, change);
        QFETCH(bool, sinceSave);
        QFETCH(QString, whole);
        const QString text =
            QString::fromStdString(fileChangedQuestion(name.toStdString(), static_cast<FileChange>(change), sinceSave));
        if (!whole.isEmpty()) {
            QCOMPARE(text, whole);
            return;
        }
        // A pair that would straddle a cut goes whole: a unit short at most
        // on each side.
        QVERIFY2(text.size() >= 253 && text.size() <= 255, qPrintable(QString::number(text.size())));
        const qsizetype gap = text.indexOf(QStringLiteral("..."));
        QVERIFY(gap > 40);
        QVERIFY(name.startsWith(text.left(gap)));
        const QString after = text.mid(gap + 3);
        const qsizetype rest = after.indexOf(QStringLiteral(" has been "));
        QVERIFY(rest > 40);
        QVERIFY(name.endsWith(after.left(rest)));
        QVERIFY(after.endsWith(u'?'));
        // No half of a surrogate pair at either side of the gap.
        QVERIFY(!text.at(gap - 1).isHighSurrogate() && !text.at(gap + 3).isLowSurrogate());
    }
};

QTEST_GUILESS_MAIN(TestFileMessages)
#include "test_filemessages.moc"
