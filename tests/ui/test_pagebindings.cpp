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
#include "formaccess.h"
#include "scripteddesktop.h"
#include "switchnames.h"
#include "ui_xrom7km.h"
#include "xrom7km.h"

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
        QTest::addColumn<bool>("asAtStart");
        QTest::newRow("every page built") << false;
        QTest::newRow("hidden pages not built yet") << true;
    }

    // The window's own round trip (its binding table, VarToObj then ObjToVar)
    // leaves what throughThePages says, for records that no page can show as
    // they are: on the form as designed, and in the window as it starts,
    // before any page but the first has been built.
    void pagesLeaveWhatThroughThePagesSays()
    {
        QFETCH(bool, asAtStart);
        Configuration designedConfig;
        BindingTable designedTable(designedConfig, designed);
        ScriptedDesktop desktop;
        TMainForm window(desktop);
        Configuration& config = asAtStart ? seam(window).config() : designedConfig;
        const auto VarToObj = [&] { asAtStart ? seam(window).VarToObj() : designedTable.VarToObj(); };
        const auto ObjToVar = [&] { asAtStart ? seam(window).ObjToVar() : designedTable.ObjToVar(); };
        if (asAtStart)
            for (const Binding& row : seam(window).bindings().rows())
                QVERIFY2(row.waiting(), row.setting->name.data());
        else
            for (const Binding& row : designedTable.rows())
                QVERIFY2(!row.waiting(), row.setting->name.data());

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
            VarToObj();
            config = Configuration{};
            ObjToVar();
            const Configuration expected = throughThePages(record);
            QVERIFY2(config == expected, name + ": " + differingFields(config, expected));
        }
        QCOMPARE(throughThePages(cases[0].second).CTIndex, -1);
        QCOMPARE(throughThePages(cases[1].second).KiloUnits, 0);
        QCOMPARE(throughThePages(cases[1].second).MegaUnits, 1);
    }

    // The window builds only its first page at start-up (which holds no
    // setting); each other page is built when first shown (the two alarm
    // pages together), its drop-downs filled, and shows the values the table
    // held for it, also one no list can show.
    void hiddenPagesBuiltWhenFirstShown()
    {
        ScriptedDesktop desktop;
        TMainForm window(desktop);
        const TMainFormTestAccess access = seam(window);
        auto& notebook = *window.findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"));
        QCOMPARE(notebook.count(), 6);
        QCOMPARE(window.findChildren<QComboBox*>().size(), 0);

        QRandomGenerator random(21);
        Configuration& config = access.config();
        config = oddSettings(random, false);
        config.CTIndex = 512; // outside its list
        config.Alarm2.OverIndex = 3;
        const Configuration expected = throughThePages(config);
        access.VarToObj();
        QVERIFY(!access.bindings().selectedText(SettingId::Alarm2OverIndex).empty());
        std::vector<std::string> textsBefore;
        for (const Binding& row : access.bindings().rows())
            textsBefore.push_back(row.kind == BindingKind::DropDown ? access.bindings().selectedText(row.setting->id)
                                                                    : "");

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int page = 1; page < notebook.count(); ++page)
            QVERIFY(!access.pageBuilt(page));
        for (int page = 1; page < notebook.count(); ++page) {
            notebook.setCurrentIndex(page);
            QVERIFY(access.pageBuilt(page));
            for (const Binding& row : access.bindings().rows()) {
                if (row.waiting() ||
                    !notebook.widget(page)->isAncestorOf(row.list ? static_cast<QWidget*>(row.list) : row.button))
                    continue;
                QVERIFY(row.button || row.list->count() > 0);
                QVERIFY2(row.button || row.list->isVisible(), row.setting->name.data());
            }
        }
        for (std::size_t i = 0; i < access.bindings().rows().size(); ++i) {
            const Binding& row = access.bindings().rows()[i];
            QVERIFY(!row.waiting());
            if (row.kind == BindingKind::DropDown)
                QCOMPARE(row.list->currentText().toStdString(), textsBefore[i]);
        }
        config = Configuration{};
        access.ObjToVar();
        QVERIFY2(config == expected, qPrintable(differingFields(config, expected)));
    }
};

QTEST_MAIN(TestPageBindings)
#include "test_pagebindings.moc"
