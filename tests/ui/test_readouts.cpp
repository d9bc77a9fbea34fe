// The trip and reset voltages as a screen reader meets them: read on demand
// with the level they belong to, heard once per burst of changes, and never
// told of while their page is hidden (a reader keeps what it asked about a
// hidden label, and flat review then passes it over).
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QStyleHints>
#include <QTabWidget>
#include <QtTest>

#include "announcer.h"
#include "windowfixture.h"

namespace {

QString description(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Description);
}

// The chosen item, where the reader's focus is on a drop-down.
QString chosenDescription(QComboBox* list)
{
    return QAccessible::queryAccessibleInterface(list)->child(list->currentIndex())->text(QAccessible::Description);
}

int kPageMetering = 1;
int kPageAlarm1 = 3;
int kPageAlarm2 = 4;

} // namespace

class TestReadouts : public QObject, WindowFixture {
    Q_OBJECT

    QStringList heard;

    void showPage(int index)
    {
        clickTab(index);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // Long enough for a burst to have been spoken.
    void waitOutBurst() { QTest::qWait(QGuiApplication::styleHints()->keyboardInputInterval() + 400); }

private Q_SLOTS:
    void init()
    {
        heard.clear();
        watchAnnouncements([this](QWidget*, const QString& message) { heard << message; });
        QVERIFY(startWindow());
    }
    void cleanup()
    {
        watchAnnouncements({});
        stopWindow();
    }

    void levelsReadOutTheirVoltages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("readout");
        QTest::newRow("Alarm1 overvoltage") << kPageAlarm1 << "OverDetectCB1"
                                            << "OVDetectLbl1"
                                            << "Alarm1 overvoltage: trip 132.0 V, reset 132.0 V";
        QTest::newRow("Alarm1 undervoltage") << kPageAlarm1 << "UnderDetectCB1"
                                             << "UVDetectLbl1"
                                             << "Alarm1 undervoltage: trip 78.0 V, reset 78.0 V";
        QTest::newRow("Alarm2 phase unbalance") << kPageAlarm2 << "PUCB"
                                                << "PUDetectLbl"
                                                << "Alarm2 phase unbalance: trip 12.0 V, reset 12.0 V";
    }
    // One step down on a level: its row reads the new voltages, as its
    // label's name and at the end of the level's description, where Tab
    // and "where am I" find them; the news is heard once, by name.
    void levelsReadOutTheirVoltages()
    {
        QFETCH(int, page);
        QFETCH(QString, level);
        QFETCH(QString, label);
        QFETCH(QString, readout);
        showPage(page);
        auto* list = controlNamed<QComboBox>(level);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QVERIFY2(description(list).endsWith(readout), qPrintable(description(list)));
        QCOMPARE(QAccessible::queryAccessibleInterface(controlNamed(label))->text(QAccessible::Name), readout);
        // Until the news is out, the reader's focus on the new choice hears
        // the value alone; then "where am I" reads the voltages there too.
        QVERIFY(!chosenDescription(list).contains(readout));
        waitOutBurst();
        QCOMPARE(heard, QStringList{readout});
        QVERIFY(chosenDescription(list).endsWith(readout));
    }

    // Typing "60" into the ratio moves every level of both alarms: one
    // message, with the final voltages (never those of a ratio of 6),
    // Alarm1's first.
    void aBurstIsHeardOnceWithItsFinalValues()
    {
        showPage(kPageMetering);
        auto* ratio = controlNamed<QComboBox>("PTCB");
        ratio->setFocus();
        QTest::keyClicks(ratio, QStringLiteral("60"));
        QCOMPARE(ratio->currentText(), QStringLiteral("60"));
        waitOutBurst();
        QCOMPARE(heard.size(), 1);
        const QString message = heard.first();
        QVERIFY2(message.startsWith(QStringLiteral("Alarm1 overvoltage: trip 7560 V, reset 7560 V. ")),
                 qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("Alarm2 phase unbalance: trip 360.0 V, reset 360.0 V")),
                 qPrintable(message));
        QCOMPARE(message.count(QStringLiteral("Alarm")), 6);
        QVERIFY(!message.contains(QStringLiteral("756.0")));
    }

    // The voltages of a hidden page change without a word to the reader;
    // the page takes them as it shows.
    void hiddenReadoutsTakeTheirTextAsTheyShow()
    {
        showPage(kPageMetering);
        auto* ratio = controlNamed<QComboBox>("PTCB");
        ratio->setFocus();
        QTest::keyClicks(ratio, QStringLiteral("2"));
        QCOMPARE(ratio->currentText(), QStringLiteral("2"));
        auto* over2 = controlNamed<QLabel>("OVDetectLbl");
        QVERIFY(!over2->isVisible());
        QVERIFY(over2->text().contains(QStringLiteral("252")));
        // A name of its own, unchanged: Qt tells readers of a new text only
        // for a label without one.
        QVERIFY(!over2->accessibleName().isEmpty());
        QVERIFY(!over2->accessibleName().contains(QStringLiteral("252")));
        // The drop-down's description is current all the same.
        QVERIFY(description(controlNamed("OverDetectCB")).endsWith(QStringLiteral("trip 252.0 V, reset 252.0 V")));
        showPage(kPageAlarm2);
        QCOMPARE(QAccessible::queryAccessibleInterface(over2)->text(QAccessible::Name),
                 QStringLiteral("Alarm2 overvoltage: trip 252.0 V, reset 252.0 V"));
    }

    // New and Open set the pages themselves: the voltages are read on
    // demand, not announced.
    void theProgramsOwnChangesAreNotAnnounced()
    {
        showPage(kPageAlarm1);
        auto* over = controlNamed<QComboBox>("OverDetectCB1");
        over->setFocus();
        QTest::keyClick(over, Qt::Key_Down);
        waitOutBurst();
        heard.clear();
        desktop->buttons = {QMessageBox::No};
        form->findChild<QAction*>(QStringLiteral("New1"))->trigger();
        waitOutBurst();
        QCOMPARE(heard, QStringList());
        QVERIFY(description(over).endsWith(QStringLiteral("Alarm1 overvoltage: trip 126.0 V, reset 126.0 V")));
    }
};

QTEST_MAIN(TestReadouts)
#include "test_readouts.moc"
