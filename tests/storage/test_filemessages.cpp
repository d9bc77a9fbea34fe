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
};

QTEST_GUILESS_MAIN(TestFileMessages)
#include "test_filemessages.moc"
