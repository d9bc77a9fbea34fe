// The window's side of the settings on the form as designed: the names the
// switch picture gives each switch, read from the form's captions, and what
// the pages make of a record they cannot show as it is.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QMainWindow>
#include <QTabWidget>
#include <QtTest>

#include <map>
#include <utility>
#include <vector>

#include "bindings.h"
#include "oddsettings.h"
#include "pageroundtrip.h"
#include "settingsfixture.h"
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

    // What ON stands for on every switch, for two sets of banks, against the
    // list the web module is held to as well (tests/web/core.test.mjs).
    void everySwitchSaysWhatOnStandsFor()
    {
        QFile file(QStringLiteral(OM7_FIXTURES "/switch-meanings.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const SwitchNames names(designed);
        SwitchBank allOn{};
        allOn.fill(0xFF);
        allOn[0] = 0;
        const std::map<QString, SwitchBank> banks = {{QStringLiteral("defaults"), SetSwitches(defaultSettings())},
                                                     {QStringLiteral("all-on"), allOn}};
        int lines = 0;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).chopped(1);
            const QStringList parts = line.split(u' ');
            const QString expected = line.section(u' ', 3);
            QCOMPARE(names.onMeaning(banks.at(parts.at(0)), parts.at(1).toInt(), parts.at(2).toInt()), expected);
            ++lines;
        }
        QCOMPARE(lines, 256);
    }

    void pagesLeaveWhatThroughThePagesSays_data()
    {
        QTest::addColumn<bool>("asShown");
        QTest::newRow("every list filled") << false;
        QTest::newRow("hidden pages' lists waiting") << true;
    }

    // The window's own round trip (its binding table, VarToObj then ObjToVar,
    // on the form) leaves what throughThePages says, for records that no page
    // can show as they are, also while the hidden pages' lists are empty.
    void pagesLeaveWhatThroughThePagesSays()
    {
        QFETCH(bool, asShown);
        Configuration config;
        BindingTable table(config, designed);
        if (asShown)
            table.fillChoiceListsAsShown(*ui.TabbedNotebook1);
        else
            table.fillChoiceLists();

        std::vector<std::pair<QByteArray, Configuration>> cases;
        Configuration c = defaultSettings();
        c.CTIndex = 512;
        cases.emplace_back("CTIndex 512", c);
        c = defaultSettings();
        c.KiloUnits = 1;
        c.MegaUnits = 1;
        c.Version104 = 1;
        cases.emplace_back("Kilo and Mega both true", c);
        c.KiloUnits = 0;
        c.MegaUnits = 0;
        cases.emplace_back("Kilo and Mega both false", c);
        QRandomGenerator random(18);
        for (int i = 0; i < 2000; ++i)
            cases.emplace_back("random record " + QByteArray::number(i), oddSettings(random, false));

        for (const auto& [name, record] : cases) {
            config = record;
            table.VarToObj();
            config = Configuration{};
            table.ObjToVar();
            const Configuration expected = throughThePages(record);
            QVERIFY2(config == expected, name + ": " + differingFields(config, expected));
        }
        QCOMPARE(throughThePages(cases[0].second).CTIndex, -1);
        QCOMPARE(throughThePages(cases[1].second).KiloUnits, 0);
        QCOMPARE(throughThePages(cases[1].second).MegaUnits, 1);
    }

    // Only the current page's lists are filled (and have built a popup) at
    // first; each other page's lists get their items when the page is first
    // shown, with the selection the table held for them, also one no list
    // can show.
    void hiddenPagesFillWhenFirstShown()
    {
        QMainWindow window;
        Ui::TMainForm form;
        form.setupUi(&window);
        QTabWidget& notebook = *form.TabbedNotebook1;
        notebook.setCurrentIndex(0);
        Configuration config;
        BindingTable table(config, window);
        table.fillChoiceListsAsShown(notebook);

        QRandomGenerator random(21);
        config = oddSettings(random, false);
        config.CTIndex = 512; // on the first page: outside its list
        config.Alarm2.OverIndex = 3;
        const Configuration expected = throughThePages(config);
        table.VarToObj();
        QVERIFY(!table.selectedText(SettingId::Alarm2OverIndex).empty());
        std::vector<std::string> textsBefore;
        for (const Binding& row : table.rows())
            textsBefore.push_back(row.kind == BindingKind::DropDown ? table.selectedText(row.setting->id) : "");

        auto pageOf = [&notebook](const QWidget* control) {
            for (int i = 0; i < notebook.count(); ++i) {
                if (notebook.widget(i)->isAncestorOf(control))
                    return i;
            }
            return -1;
        };
        int waiting = 0;
        for (const Binding& row : table.rows()) {
            if (row.kind != BindingKind::DropDown)
                continue;
            const bool onFirst = pageOf(row.list) == 0;
            QCOMPARE(row.waiting, !onFirst);
            if (!onFirst) {
                QCOMPARE(row.list->count(), 0);
                QVERIFY2(!row.list->findChild<QAbstractItemView*>(), row.setting->name.data());
                ++waiting;
            }
        }
        QVERIFY(waiting > 0);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int page = 1; page < notebook.count(); ++page) {
            notebook.setCurrentIndex(page);
            for (const Binding& row : table.rows()) {
                if (row.kind != BindingKind::DropDown || pageOf(row.list) != page)
                    continue;
                QVERIFY(!row.waiting);
                QVERIFY(row.list->count() > 0);
            }
        }
        for (std::size_t i = 0; i < table.rows().size(); ++i) {
            const Binding& row = table.rows()[i];
            QVERIFY(!row.waiting);
            if (row.kind == BindingKind::DropDown)
                QCOMPARE(row.list->currentText().toStdString(), textsBefore[i]);
        }
        config = Configuration{};
        table.ObjToVar();
        QVERIFY2(config == expected, qPrintable(differingFields(config, expected)));
    }
};

QTEST_MAIN(TestPageBindings)
#include "test_pagebindings.moc"
