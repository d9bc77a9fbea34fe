#pragma once

// The main window under test: a fresh one, shown, with a scripted desktop and
// a folder of its own, for every test function.
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include "formaccess.h"
#include "programlook.h"
#include "scripteddesktop.h"
#include "switchpicture.h"
#include "xrom7km.h"

struct WindowFixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedDesktop> desktop;
    std::unique_ptr<TMainForm> form;
    // Who draws the title bars; unset: as the platform has it.
    std::optional<TitleBars> titleBars;

    // Call from init(): QVERIFY(startWindow()). The window starts as the
    // program does: only the first page built, each other one built (its
    // drop-downs filled) when first shown. A test that asks for every list
    // filled gets every page built; one that reaches for a control of a
    // page not built yet gets the pages built then (controlNamed, list).
    enum class Pages { AsAtStart, EveryListFilled };
    bool startWindow(Pages pages = Pages::AsAtStart)
    {
        dir = std::make_unique<QTemporaryDir>();
        desktop = std::make_unique<ScriptedDesktop>();
        if (titleBars)
            installProgramLook(*titleBars);
        else
            installProgramLook();
        form = std::make_unique<TMainForm>(*desktop);
        if (pages == Pages::EveryListFilled)
            seam(*form).buildEveryPage();
        form->show();
        return dir->isValid() && QTest::qWaitForWindowExposed(form.get());
    }

    // Call from cleanup().
    void stopWindow()
    {
        form.reset();
        desktop.reset();
        dir.reset();
    }

    // A control of the form by its name; a missing one ends the test run.
    template <typename T = QWidget> T* controlNamed(const QString& name) const
    {
        T* control = form->findChild<T*>(name);
        if (!control) {
            seam(*form).buildEveryPage();
            control = form->findChild<T*>(name);
        }
        if (!control)
            qFatal("no control %s", qPrintable(name));
        return control;
    }
    template <typename T = QWidget> T* controlNamed(const char* name) const
    {
        return controlNamed<T>(QString::fromLatin1(name));
    }

    SwitchPicture* picture() const { return form->findChild<SwitchPicture*>(QStringLiteral("MainImage")); }
    QComboBox* list(const char* name) const { return controlNamed<QComboBox>(name); }

    // A click on a notebook tab, as the user changes page.
    void clickTab(int index) const
    {
        QTabBar* bar = form->findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"))->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }
};
