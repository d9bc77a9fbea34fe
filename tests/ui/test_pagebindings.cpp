// The window's side of the settings on the form as designed: the names the
// switch picture gives each switch, read from the form's captions.
#include <QFile>
#include <QMainWindow>
#include <QtTest>

#include "switchnames.h"
#include "ui_xrom7km.h"

class TestPageBindings : public QObject {
    Q_OBJECT

private:
    QMainWindow designed;
    Ui::TMainForm ui;

private Q_SLOTS:
    void initTestCase() { ui.setupUi(&designed); }

    // Every switch of every position, against the names as they stood when
    // the captions were still copied into the settings catalogue.
    void everySwitchNamedFromTheCaptions()
    {
        QFile file(QStringLiteral(OM7_FIXTURES "/switch-names.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const SwitchNames names(designed);
        int lines = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).chopped(1);
            const QStringList parts = line.split(u' ');
            const int position = parts.at(0).toInt();
            const int switchNumber = parts.at(1).toInt();
            const QString expected = line.section(u' ', 2);
            QCOMPARE(names.settingName(position, switchNumber), expected);
            ++lines;
        }
        QCOMPARE(lines, 128);
        QCOMPARE(names.describe(SwitchBank{0, 2}, 1, 2),
                 QStringLiteral("Position 1, switch 2: Frequency Selection, ON"));
        QCOMPARE(names.describe(SwitchBank{}, 5, 4), QStringLiteral("Position 5, switch 4: no setting, off"));
    }
};

QTEST_MAIN(TestPageBindings)
#include "test_pagebindings.moc"
