// The form as designed: places, sizes, designed states, fonts, tab order,
// and that no text is clipped and no control runs out of its box.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "formaccess.h"
#include "helpviewer.h"
#include "programlook.h"
#include "scripteddesktop.h"
#include "ui_xrom7km.h"
#include "xrom7ka.h"
#include "xrom7km.h"

// Holds the form against its design in two states. The designed window is filled once by
// initTestCase through setupUi, and later slots only read it for places, titles, checked buttons
// and tab order. Tests of popups, fonts and clipping instead build their own TMainForm on a
// ScriptedDesktop and call buildEveryPage first, because that window starts with most pages
// unbuilt. Slots ending in _data supply the rows for the slot of the same name. The helper clipped
// returns a reason or an empty string, and describe names the widget in the failure message.
class TestPages : public QObject {
    Q_OBJECT

private:
    // The form straight from its description, before any code has run.
    QMainWindow designed;
    // Holds pointers into the widget tree that setupUi hangs under designed, which owns the
    // widgets. They mean nothing until initTestCase has run, so nothing may use them in a
    // constructor or initialiser.
    Ui::TMainForm ui;

    // Joins the object name and the run-time class, as in "CTCB (QComboBox)", so that a failure
    // inside a loop over many widgets shows which one it was.
    static QString describe(const QWidget* w)
    {
        return w->objectName() + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) + u')';
    }

    // Why a widget's text does not fit, or empty.
    static QString clipped(QWidget* w)
    {
        // Measures with the widget's own font, so a bold group box and its children are judged by
        // their bold widths and not by the application font.
        const QFontMetrics fm(w->font());
        // The casts sort widgets by kind, since each kind has a different idea of room for its
        // text. A label is measured as one line against its full width and height; an empty label
        // passes whatever its size, so picture labels and blank placeholders are not reported.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->text().isEmpty() && fm.horizontalAdvance(label->text()) > label->width())
                return QStringLiteral("text needs %1 px, has %2")
                    .arg(fm.horizontalAdvance(label->text()))
                    .arg(label->width());
            if (!label->text().isEmpty() && fm.height() > label->height())
                return QStringLiteral("text needs %1 px high, has %2").arg(fm.height()).arg(label->height());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // The size hint already includes the indicator, spacing and frame of the button, so it
            // covers check boxes and radio buttons as well as push buttons. Both directions must
            // fit: a hint of 80x17 fails in a button of 80x16.
            const QSize hint = button->sizeHint();
            if (hint.width() > button->width() || hint.height() > button->height())
                return QStringLiteral("needs %1x%2, has %3x%4")
                    .arg(hint.width())
                    .arg(hint.height())
                    .arg(button->width())
                    .arg(button->height());
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            // The option is filled by hand because the combo box's own initStyleOption is
            // protected. initFrom sets just the general part, such as state, rectangle and
            // palette; what belongs to a combo box has to be set here before the style is asked
            // for the text field.
            QStyleOptionComboBox option;
            option.initFrom(list);
            option.frame = true;
            const QRect field =
                list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
            // Goes through every item and not just the selected one, as the user may pick any.
            // With a field 60 pixels wide, an item of 58 fits and one of 59 is reported. A list
            // without items passes, so the pages must be built and filled before this check says
            // anything.
            for (int i = 0; i < list->count(); ++i) {
                // The style draws the item one pixel in from either side.
                if (fm.horizontalAdvance(list->itemText(i)) > field.width() - 2)
                    return QStringLiteral("item \"%1\" needs %2 px, the field has %3")
                        .arg(list->itemText(i))
                        .arg(fm.horizontalAdvance(list->itemText(i)))
                        .arg(field.width() - 2);
            }
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            // The style places the label from the text, alignment and sub-controls in the option,
            // so all three are set before the rectangle is asked for.
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            option.textAlignment = box->alignment();
            const QRect title =
                box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
            // right() is the last pixel column inside the rectangle, hence the >=: in a box 100
            // wide a title ending at column 99 fits and one ending at 100 does not. The second
            // test catches a label rectangle narrower than the text itself.
            if (title.right() >= box->width() || fm.horizontalAdvance(box->title()) > title.width())
                return QStringLiteral("title needs %1 px").arg(fm.horizontalAdvance(box->title()));
        }
        // Reached when the text fits, and also for kinds of widget not handled above, such as
        // plain frames, which therefore count as fitting.
        return {};
    }

private Q_SLOTS:
    // The program look is installed before setupUi creates the controls, so they are made under
    // the same look as the windows the later tests open.
    void initTestCase()
    {
        setApplicationHelpFile(QStringLiteral("XROM7K.HLP"));
        installProgramLook();
        ui.setupUi(&designed);
    }

    // Places are x, y, width and height relative to the box's parent, so boxes on different pages
    // may share numbers. LineGB, for example, starts at 8 and is 143 high, so its last row is 150;
    // DemandGB starts at 157, which leaves six rows between them.
    void groupBoxPlaces_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QRect>("place");
        const QList<std::tuple<const char*, const char*, QRect>> boxes = {
            {"LineGB", "Line Settings", {8, 8, 351, 143}},
            {"DemandGB", "Demand Settings", {8, 157, 351, 101}},
            {"ModeGB", "Mode", {8, 8, 123, 65}},
            {"ZPGB", "ZARNET Programmable", {139, 8, 153, 65}},
            {"PhaseGB", "Phase Sequence", {8, 78, 123, 65}},
            {"SWGB", "System Wiring", {139, 78, 153, 65}},
            {"ResetEGB", "Reset Energy from Faceplate", {8, 148, 284, 44}},
            {"GroupBox1", "VAR/Power Factor Sign Convention", {8, 197, 284, 65}},
            {"GroupBox13", "XR OM7000 Version", {300, 6, 178, 89}},
            {"ActivateGB", "Alarm Activation", {8, 3, 202, 146}},
            {"ResetGB", "Alarm Delay/Reset", {220, 3, 225, 103}},
            {"GroupBox2", "Alarm Detection", {220, 111, 225, 179}},
            {"EnableGB", "Alarm Enable", {8, 151, 202, 45}},
            {"GroupBox3", "Alarm Latch", {8, 198, 202, 45}},
            {"GroupBox4", "Alarm Mode", {8, 245, 202, 45}},
            {"GroupBox5", "Alarm Activation", {8, 3, 202, 146}},
            {"GroupBox6", "Alarm Delay/Reset", {220, 3, 225, 103}},
            {"GroupBox7", "Alarm Detection", {220, 111, 225, 179}},
            {"GroupBox8", "Alarm Enable", {8, 151, 202, 45}},
            {"GroupBox9", "Alarm Latch", {8, 198, 202, 45}},
            {"GroupBox10", "Alarm Mode", {8, 245, 202, 45}},
            {"InputGB", "Discrete Input", {8, 6, 130, 66}},
            {"GroupBox11", "Discrete Output", {9, 77, 129, 66}},
            {"GroupBox12", "Demand Calculation", {150, 6, 262, 53}},
            {"PulseGB", "Pulse Initiator", {150, 65, 262, 78}},
            {"LoadShedGB", "Load Shed", {150, 148, 262, 103}},
        };
        for (const auto& [name, title, place] : boxes)
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(title) << place;
    }

    void groupBoxPlaces()
    {
        QFETCH(QString, box);
        QFETCH(QString, title);
        QFETCH(QRect, place);
        // The search goes down the whole tree, so the row need not say which page the box is on.
        // It relies on object names being unique in the form.
        auto* g = designed.findChild<QGroupBox*>(box);
        QVERIFY(g);
        QCOMPARE(g->title(), title);
        QCOMPARE(g->geometry(), place);
    }

    void framePlaces()
    {
        // The notebook's last row is 325 and the banner starts at 323, so they share three rows.
        // That overlap is why their order among the children matters below: a later sibling is
        // drawn above an earlier one.
        QCOMPARE(ui.TabbedNotebook1->geometry(), QRect(4, 0, 496, 326));
        QCOMPARE(ui.Image1->geometry(), QRect(3, 323, 498, 48));
        QCOMPARE(ui.MainImage->geometry(), QRect(5, 12, 470, 275));
        QCOMPARE(ui.MainImage->parentWidget(), ui.SwitchesPage);
        // The banner lies over the notebook's lower edge.
        QVERIFY(ui.ClientArea->children().indexOf(ui.Image1) > ui.ClientArea->children().indexOf(ui.TabbedNotebook1));
        // Flattens the menu bar into one list, so a single comparison covers order, captions,
        // separators and action names. A menu gives "&File:", an entry "&New=New1" and a separator
        // "-". Each action on the bar must carry a menu, since its entries are read without a
        // check.
        QStringList menu;
        for (QAction* a : ui.MainMenu1->actions()) {
            menu << a->text() + u':';
            for (QAction* item : a->menu()->actions())
                menu << (item->isSeparator() ? QStringLiteral("-") : item->text() + u'=' + item->objectName());
        }
        QCOMPARE(menu, (QStringList{"&File:", "&New=New1", "&Open...=Open1", "&Save=Save1", "Save &As...=SaveAs1", "-",
                                    "&Print...=Print1", "Print Pre&view...=PrintPreview1", "-", "E&xit=Exit1",
                                    "&Help:", "&Contents=Contents1", "&Using Help=UsingHelp1", "&About...=About1"}));
        // The underlined letters set with & are not shortcuts in this sense; the check is that no
        // action has a key combination of its own.
        for (QAction* a : designed.findChildren<QAction*>())
            QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->objectName()));
    }

    void listsAsDesigned_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("shown");
        // The 512 transformer ratios open with rows enough to pick from by
        // the mouse; the short lists as designed.
        for (const char* n : {"CTCB", "PTCB"})
            QTest::newRow(n) << QString::fromLatin1(n) << 82 << 24;
        QTest::newRow("LineACCB") << "LineACCB" << 82 << 5;
        for (const char* n : {"CurrentDmdCB", "PowerDmdCB"})
            QTest::newRow(n) << QString::fromLatin1(n) << 71 << 5;
        // The two alarm pages use the same control names, with the suffix 1 on the first and none
        // on the second, so the two loops make twelve rows.
        for (const char* s : {"1", ""}) {
            for (const char* n :
                 {"ADelayCB", "ResetDelayCB", "ResetThresholdCB", "OverDetectCB", "UnderDetectCB", "PUCB"}) {
                const QString name = QString::fromLatin1(n) + QString::fromLatin1(s);
                // Only the unsuffixed UnderDetectCB shows eight rows; UnderDetectCB1 stays at
                // five. dropDownsOpenAsShortLists opens the longer one and counts on that eight.
                QTest::newRow(qPrintable(name)) << name << 65 << (name == QStringLiteral("UnderDetectCB") ? 8 : 5);
            }
        }
        QTest::newRow("RateCB") << "RateCB" << 143 << 5;
        // Wide enough for their longest item in the stand-in face.
        QTest::newRow("ParamCB") << "ParamCB" << 165 << 5;
        QTest::newRow("LSParamCB") << "LSParamCB" << 165 << 5;
        QTest::newRow("LSShedCB") << "LSShedCB" << 73 << 5;
        QTest::newRow("LSRestoreCB") << "LSRestoreCB" << 73 << 5;
    }

    void listsAsDesigned()
    {
        QFETCH(QString, list);
        QFETCH(int, width);
        QFETCH(int, shown);
        auto* c = designed.findChild<QComboBox*>(list);
        QVERIFY(c);
        QCOMPARE(c->width(), width);
        QCOMPARE(c->height(), 21);
        QCOMPARE(c->maxVisibleItems(), shown);
        // A combo box selects its first item when items are added to an empty list, so -1 means
        // that the design leaves the list empty or its selection cleared.
        QCOMPARE(c->currentIndex(), -1);
        QVERIFY(!c->isEditable());
    }

    void designedStates()
    {
        QStringList checked;
        for (QAbstractButton* b : designed.findChildren<QAbstractButton*>()) {
            if (b->isCheckable() && b->isChecked())
                checked << b->objectName();
        }
        // findChildren returns buttons in tree order, which says nothing about their state, so
        // both lists are sorted and compared as sets. The expected one has 11 single names plus 9
        // for each of the two alarm pages, 29 in all. A button checked in addition fails just as a
        // missing one does.
        checked.sort();
        QStringList expected = {"Hz50RB", "FixedRB", "OM7KRB", "ZPERB",  "ABCRB",  "W3RB",
                                "RERB",   "INegRB",  "VerKRB", "SyncRB", "PulseRB"};
        for (const char* s : {"1", ""}) {
            for (const char* n : {"CurrentLossChB", "OvervoltageChB", "UndervoltageChB", "VoltageLossChB",
                                  "VoltageReversalChB", "VoltageUnbalanceChB", "AEnableRB", "ALatchRB", "AMode1RB"})
                expected << QString::fromLatin1(n) + QString::fromLatin1(s);
        }
        expected.sort();
        QCOMPARE(checked, expected);
        // VerKRB is in the list of checked buttons and yet disabled: its state is shown but the
        // user cannot change it in the form as designed.
        QVERIFY(!ui.VerKRB->isEnabled() && !ui.VerMRB->isEnabled());
        QVERIFY(!ui.DmdInputRB->isChecked() && !ui.DmdTimeRB->isChecked());
        for (QLabel* l :
             {ui.OVDetectLbl1, ui.UVDetectLbl1, ui.PUDetectLbl1, ui.OVDetectLbl, ui.UVDetectLbl, ui.PUDetectLbl})
            QCOMPARE(l->text(), QStringLiteral("Trip:"));
        QCOMPARE(designed.windowTitle(), QStringLiteral("XR OM7000 Configuration Utility"));
    }

    void tabOrder_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Metering") << "MeteringPage"
                                  << QStringList{"CTCB",         "PTCB",       "LineACCB", "Hz50RB",   "Hz60RB",
                                                 "CurrentDmdCB", "PowerDmdCB", "FixedRB",  "SlidingRB"};
        QTest::newRow("Configuration") << "ConfigurationPage"
                                       << QStringList{"OM7KRB", "OMIIRB", "ZPERB", "ZPDRB",  "ABCRB",
                                                      "CBARB",  "W3RB",   "W4RB",  "RERB",   "RDRB",
                                                      "INegRB", "IPosRB", "VerCB", "VerKRB", "VerMRB"};
        const QStringList activation = {"CurrentLossChB", "OvervoltageChB",     "UndervoltageChB",
                                        "VoltageLossChB", "VoltageReversalChB", "VoltageUnbalanceChB"};
        const QStringList delay = {"ADelayCB", "ResetDelayCB", "ResetThresholdCB"};
        const QStringList detection = {"OverDetectCB", "UnderDetectCB", "PUCB"};
        const QStringList enable = {"AEnableRB", "ADisableRB"}, latch = {"ALatchRB", "AUnlatchRB"},
                          mode = {"AMode1RB", "AMode2RB"};
        // Takes the list by value, so the groups above keep their bare names and can be put
        // together again in another order for the second alarm page.
        auto suffixed = [](QStringList l, const QString& s) {
            for (QString& n : l)
                n += s;
            return l;
        };
        QTest::newRow("Alarm1: activation, delay/reset, detection, enable, latch, mode")
            << "Alarm1Page" << suffixed(activation + delay + detection + enable + latch + mode, QStringLiteral("1"));
        QTest::newRow("Alarm2: activation, enable, latch, mode, delay/reset, detection")
            << "Alarm2Page" << suffixed(activation + enable + latch + mode + delay + detection, QString());
        QTest::newRow("I/O") << "IOPage"
                             << QStringList{"SyncRB",  "ResetRB", "PulseRB",   "LoadRB",   "DmdInputRB", "DmdTimeRB",
                                            "ParamCB", "RateCB",  "LSParamCB", "LSShedCB", "LSRestoreCB"};
    }

    void tabOrder()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, order);
        QWidget* p = designed.findChild<QWidget*>(page);
        QVERIFY(p);
        QWidget* w = designed.findChild<QWidget*>(order.first());
        QStringList chain;
        // The focus chain is a ring through the whole window, so the walk starts at the first
        // expected control and stops once enough names are found. The limit of 400 steps ends it
        // when the page has too few matches; the comparison then fails instead of the loop running
        // forever.
        for (int i = 0; i < 400 && chain.size() < order.size(); ++i, w = w->nextInFocusChain()) {
            // Labels and boxes that take no focus are skipped, as are controls of other pages.
            // Strong and wheel focus contain the tab bit, so controls with those policies are
            // kept.
            if (p->isAncestorOf(w) && w->focusPolicy() & Qt::TabFocus)
                chain << w->objectName();
        }
        QCOMPARE(chain, order);
    }

    void dropDownsOpenAsShortLists()
    {
        ScriptedDesktop desktop;
        TMainForm form(desktop);
        // Without this the lists on pages not yet shown would not exist, and the count of 22 below
        // could not be reached. The 22 are the same lists as the rows of listsAsDesigned_data.
        seam(form).buildEveryPage();
        // The short lists are set up right after the window has started.
        QCoreApplication::processEvents();
        const QList<QComboBox*> lists = form.findChildren<QComboBox*>();
        QCOMPARE(lists.size(), 22);
        for (QComboBox* list : lists) {
            QStyleOptionComboBox option;
            option.initFrom(list);
            // Zero: the popup honours maxVisibleItems instead of showing every item.
            QVERIFY2(!list->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, list),
                     qPrintable(list->objectName() + QString::fromLatin1(list->style()->metaObject()->className())));
        }
        auto* under = form.findChild<QComboBox*>(QStringLiteral("UnderDetectCB"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A popup needs its list to be on screen, so the page holding it is made current first.
        form.findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(4);
        under->showPopup();
        QAbstractItemView* view = under->view();
        QTRY_VERIFY(view->isVisible());
        // All eight rows fit; the 512 of CTCB do not.
        QCOMPARE(view->indexAt(QPoint(5, view->viewport()->height() - 3)).row(), 7);
        under->hidePopup();
        auto* ct = form.findChild<QComboBox*>(QStringLiteral("CTCB"));
        form.findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(1);
        ct->showPopup();
        QTRY_VERIFY(ct->view()->isVisible());
        // Row 23 at the bottom means 24 rows in view, the maxVisibleItems of CTCB. This holds with
        // the list opened at its top; scrolled down, the same spot would give a higher row.
        QCOMPARE(ct->view()->indexAt(QPoint(5, ct->view()->viewport()->height() - 3)).row(), 23);
        ct->hidePopup();
    }

    void fonts()
    {
        ScriptedDesktop desktop;
        TMainForm form(desktop);
        seam(form).buildEveryPage();
        for (QGroupBox* box : form.findChildren<QGroupBox*>()) {
            // QFontInfo reports the font really in use after matching, whereas QFont holds only
            // the request, whose pixel size is -1 when it was set in points.
            const QFontInfo info(box->font());
            if (box->objectName() == QStringLiteral("GroupBox13")) {
                // The window's own face, 13 pixels high, not bold.
                QVERIFY(!info.bold() && info.pixelSize() == 13);
                // Children are checked as well as the box, because a control with a font of its
                // own would not follow its box.
                for (QWidget* child : box->findChildren<QWidget*>())
                    QCOMPARE(child->font(), box->font());
            } else {
                QVERIFY2(info.bold() && info.pixelSize() == 11, qPrintable(box->objectName()));
                for (QWidget* child : box->findChildren<QWidget*>())
                    QVERIFY2(child->font().bold() && QFontInfo(child->font()).pixelSize() == 11,
                             qPrintable(child->objectName()));
            }
        }
        auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"))->tabBar();
        QCOMPARE(QFontInfo(tabs->font()).pixelSize(), 11);
    }

    void aboutBoxAsDesigned()
    {
        TAboutBox about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QCOMPARE(about.size(), QSize(271, 145));
        // Equal minimum and maximum sizes are what keep the user from resizing the box.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        auto* panel = about.findChild<QFrame*>(QStringLiteral("Panel1"));
        QCOMPARE(panel->geometry(), QRect(8, 8, 257, 89));
        QCOMPARE(about.findChild<QWidget*>(QStringLiteral("OKButton"))->geometry(), QRect(95, 106, 77, 27));
        QCOMPARE(about.findChild<QWidget*>(QStringLiteral("ProgramIcon"))->geometry(), QRect(8, 8, 33, 33));
        QStringList texts;
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            const QString why = clipped(label);
            QVERIFY2(why.isEmpty(), qPrintable(describe(label) + QStringLiteral(": ") + why));
            QVERIFY2(panel->contentsRect().contains(label->geometry()), qPrintable(describe(label)));
            QVERIFY(label->font().bold() && QFontInfo(label->font()).pixelSize() == 11);
            // Labels without text still go through the checks of place and font above, but are
            // left out of the list, so the index and the count below refer to visible wording
            // only.
            if (!label->text().isEmpty())
                texts << label->text();
        }
        QCOMPARE(texts.mid(0, 2), (QStringList{"XR OM7000 Configuration Utility", "Version 1.03"}));
        QCOMPARE(texts.size(), 3);
    }

    // Every page of the running window, as the user sees it.
    void nothingClipped_data()
    {
        QTest::addColumn<int>("page");
        // Starts at 1, so the notebook's first page is left out; the rows cover the other five.
        for (int i = 1; i < 6; ++i)
            QTest::newRow(qPrintable(QStringLiteral("page %1").arg(i))) << i;
    }

    void nothingClipped()
    {
        QFETCH(int, page);
        ScriptedDesktop desktop;
        TMainForm form(desktop);
        seam(form).buildEveryPage();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* notebook = form.findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"));
        notebook->setCurrentIndex(page);
        QWidget* p = notebook->widget(page);
        // The page has room for its boxes.
        for (QGroupBox* box : p->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(p->rect().contains(box->geometry()), qPrintable(describe(box)));

        // The widest alarm texts the lists can produce must fit as well.
        for (const char* n :
             {"OVDetectLbl1", "UVDetectLbl1", "PUDetectLbl1", "OVDetectLbl", "UVDetectLbl", "PUDetectLbl"})
            form.findChild<QLabel*>(QString::fromLatin1(n))
                ->setText(QStringLiteral("Trip: 3570000V   Reset: 3060000V"));

        // Runs after the long alarm texts are set, so they are measured too. isVisibleTo asks
        // whether a widget would show along with the page, which drops controls hidden on purpose.
        // Names beginning with qt_ belong to helper widgets that Qt creates inside its own
        // controls.
        for (QWidget* w : p->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(p) || w->objectName().startsWith(QStringLiteral("qt_")))
                continue;
            const QString why = clipped(w);
            QVERIFY2(why.isEmpty(), qPrintable(describe(w) + QStringLiteral(": ") + why));
            QWidget* parent = w->parentWidget();
            if (qobject_cast<QGroupBox*>(parent)) {
                // Leaves one pixel on each side for the frame: in a box of 202x45 a control may
                // use columns 1 to 200 and rows 1 to 43. Only direct children are judged, because
                // geometry is relative to the parent.
                QVERIFY2(parent->rect().adjusted(1, 1, -1, -1).contains(w->geometry()),
                         qPrintable(describe(w) + QStringLiteral(" runs out of its box")));
                for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                    // Controls may touch but not share a pixel: one ending at column 130 and
                    // another starting at 131 pass. Siblings are not filtered by visibility, so a
                    // visible control placed over a hidden one is reported as well.
                    if (sibling != w && sibling->geometry().intersects(w->geometry()))
                        QFAIL(qPrintable(describe(w) + QStringLiteral(" overlaps ") + describe(sibling)));
                }
            }
        }
    }
};

// Supplies main with a QApplication, which widgets need, and runs the slots. The moc output is
// included after it because a Q_OBJECT class declared in a source file has no header through which
// its meta-object code could be compiled.
QTEST_MAIN(TestPages)
#include "test_pages.moc"
