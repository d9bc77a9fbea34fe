// From a closing dialog to the next: what readers are told in between. A
// recording outlet stands in for the platform's bridge, which the offscreen
// platform does not have, and the news is passed as Qt passes the widgets'.
#include <QAccessible>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include "handover.h"

namespace {

struct Told {
    QAccessible::Event type;
    QObject* object;
    bool active; // of a state change
};

QList<Told>& told()
{
    static QList<Told> list;
    return list;
}

void record(QAccessibleEvent* event)
{
    bool active = false;
    if (event->type() == QAccessible::StateChanged)
        active = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().active;
    told().append({event->type(), event->object(), active});
}

void tellFocus(QWidget* widget)
{
    QAccessibleEvent event(widget, QAccessible::Focus);
    passAccessibilityUpdate(&event);
}

void tellActive(QObject* window)
{
    QAccessible::State active;
    active.active = true;
    QAccessibleStateChangeEvent event(window, active);
    passAccessibilityUpdate(&event);
}

void tell(QWidget* widget, QAccessible::Event type)
{
    QAccessibleEvent event(widget, type);
    passAccessibilityUpdate(&event);
}

bool wasTold(QAccessible::Event type, QObject* object)
{
    for (const Told& news : told())
        if (news.type == type && news.object == object)
            return true;
    return false;
}

bool wasToldActive(QObject* window)
{
    for (const Told& news : told())
        if (news.type == QAccessible::StateChanged && news.active && news.object == window)
            return true;
    return false;
}

} // namespace

class TestHandOver : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        window_ = std::make_unique<QWidget>();
        button_ = new QPushButton(QStringLiteral("Switch"), window_.get());
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        button_->setFocus();
        setAccessibilityOutlet(&record);
        told().clear();
    }

    void cleanup()
    {
        QTRY_VERIFY(!focusHandOverPending());
        setAccessibilityOutlet(nullptr);
        window_.reset();
    }

    // A prompt answered, and nothing opens after it (No on New): the window
    // is heard as the prompt goes, only once the event loop is idle.
    void windowHeardWhenNoDialogFollows()
    {
        handOverFocus(window_.get());
        tellActive(window_.get());
        tellActive(window_->windowHandle());
        tellFocus(button_);
        QVERIFY(told().isEmpty());
        QTRY_VERIFY(!focusHandOverPending());
        QVERIFY(wasToldActive(window_.get()));
        QVERIFY(wasTold(QAccessible::Focus, button_));
    }

    // The Open dialog after the prompt: the window under them is never heard,
    // not even once the dialog has the focus; the dialog is.
    void nextDialogHeardAlone()
    {
        handOverFocus(window_.get());
        tellActive(window_.get());
        tellFocus(button_);
        QDialog next(window_.get());
        auto* name = new QPushButton(QStringLiteral("File name"), &next);
        next.open();
        QVERIFY(QTest::qWaitForWindowActive(&next));
        QTRY_VERIFY(!focusHandOverPending());
        tellActive(&next);
        tellFocus(name);
        QVERIFY(!wasToldActive(window_.get()));
        QVERIFY(!wasTold(QAccessible::Focus, button_));
        QVERIFY(wasToldActive(&next));
        QVERIFY(wasTold(QAccessible::Focus, name));
    }

    // A dialog being made, or shown and not active yet, sends news of its
    // controls: what readers would speak is dropped; what they keep (that a
    // control exists, its name) goes out.
    void newsOfInactiveWindowsDropped()
    {
        QDialog made(window_.get());
        auto* field = new QPushButton(QStringLiteral("Look in"), &made);
        QDialog shown(window_.get());
        auto* list = new QPushButton(QStringLiteral("Files of type"), &shown);
        shown.show();
        handOverFocus(window_.get());
        tell(field, QAccessible::ObjectCreated);
        tell(field, QAccessible::NameChanged);
        tell(field, QAccessible::Selection);
        tellFocus(field);
        tell(list, QAccessible::ValueChanged);
        tell(list, QAccessible::NameChanged);
        tell(button_, QAccessible::ValueChanged);
        QVERIFY(wasTold(QAccessible::ObjectCreated, field));
        QVERIFY(wasTold(QAccessible::NameChanged, field));
        QVERIFY(wasTold(QAccessible::NameChanged, list));
        QVERIFY(!wasTold(QAccessible::Selection, field));
        QVERIFY(!wasTold(QAccessible::Focus, field));
        QVERIFY(!wasTold(QAccessible::ValueChanged, list));
        QVERIFY(wasTold(QAccessible::ValueChanged, button_));
        // Once over, news goes out as before.
        shown.hide();
        QTRY_VERIFY(!focusHandOverPending());
        tell(field, QAccessible::Selection);
        QVERIFY(wasTold(QAccessible::Selection, field));
    }

    // A menu closes before its command runs: the window's focus, given back
    // then, is held like a closing box's, and heard when nothing follows.
    void menuClosingHandsOver()
    {
        handOverFocusFromMenus();
        QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(button_, &back);
        QVERIFY(focusHandOverPending());
        tellFocus(button_);
        QVERIFY(!wasTold(QAccessible::Focus, button_));
        QTRY_VERIFY(!focusHandOverPending());
        QVERIFY(wasTold(QAccessible::Focus, button_));
    }

    // A popup that closes in a dialog being accepted gives the focus back
    // there: the hand-over still holds the window under the dialog.
    void popupInClosingDialogKeepsWindow()
    {
        handOverFocusFromMenus();
        QDialog closing(window_.get());
        auto* name = new QPushButton(QStringLiteral("File name"), &closing);
        closing.show();
        handOverFocus(window_.get());
        QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(name, &back);
        tellActive(window_.get());
        QVERIFY(!wasToldActive(window_.get()));
        closing.hide();
    }

private:
    std::unique_ptr<QWidget> window_;
    QPushButton* button_ = nullptr;
};

QTEST_MAIN(TestHandOver)
#include "test_handover.moc"
