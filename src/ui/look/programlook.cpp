#include "programlook.h"

#include <QFontDatabase>

#include <QApplication>

#include <algorithm>
#include <QGuiApplication>
#include <QToolTip>
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include "programstyle.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TitleBars followedTitleBars = TitleBars::Desktop;
qreal desktopScale = 1;
// The title bar's face waits for the first window to be shown (see below).
bool titleBarFacePending = false;

// The application's face as this file last set it.
QFont& ownApplicationFace()
{
    static QFont face = dialogFont(11, true);
    return face;
}

QFont& desktopFace()
{
    static QFont face = QApplication::font();
    return face;
}

// The application gets the title bar's face; the class faces stay, and so
// the windows made so far keep theirs.
void useTitleBarFace()
{
    titleBarFacePending = false;
    ownApplicationFace() = titleBarFace(desktopFace());
    QGuiApplication::setFont(ownApplicationFace());
}

// Puts the program's faces back after a change of the application's face,
// and gives the title bars theirs before a window first shows.
class KeepFormFace : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && titleBarFacePending && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            useTitleBarFace();
        if (watched == qApp && event->type() == QEvent::ApplicationFontChange &&
            QApplication::font() != ownApplicationFace())
            QMetaObject::invokeMethod(
                qApp, [] { installProgramLook(followedTitleBars); }, Qt::QueuedConnection);
        return false;
    }
};

} // namespace

QFont titleBarFace(const QFont& desktopFace)
{
    QFont face(desktopFace.family());
    face.setStyleHint(QFont::SansSerif);
    face.setPixelSize(14);
    return face;
}

void installProgramLook()
{
    installProgramLook(QGuiApplication::platformName().startsWith(u"wayland"_s) ? TitleBars::Qt : TitleBars::Desktop);
}

void installProgramLook(TitleBars titleBars)
{
    if (!dynamic_cast<ProgramStyle*>(QApplication::style()))
        QApplication::setStyle(new ProgramStyle);

    // The forms' face is the application's; the windows the program does
    // not lay out in pixels (message boxes and the other dialogs, menus,
    // tooltips, the help viewer) keep the desktop's.
    static const QFont formFace = dialogFont(11, true);
    // A platform theme may set the desktop's face after the program start
    // (qt6ct does, once the event loop runs): it becomes the desktop face,
    // and the forms get theirs back before anything is laid out anew.
    static const bool following = [] {
        qApp->installEventFilter(new KeepFormFace(qApp));
        return true;
    }();
    (void)following;
    followedTitleBars = titleBars;
    if (QApplication::font() != ownApplicationFace()) {
        desktopFace() = QApplication::font();
        // Scaled for a large desktop face: the desktop's faces keep their
        // size on the screen.
        if (desktopScale > 1 && desktopFace().pointSizeF() > 0)
            desktopFace().setPointSizeF(desktopFace().pointSizeF() / desktopScale);
        else if (desktopScale > 1 && desktopFace().pixelSize() > 0)
            desktopFace().setPixelSize(qRound(desktopFace().pixelSize() / desktopScale));
    }

    ownApplicationFace() = formFace;
    QApplication::setFont(formFace);
    for (const char* keepsDesktopFace : {"QDialog", "QMenu", "HelpViewer"})
        QApplication::setFont(desktopFace(), keepsDesktopFace);
    QToolTip::setFont(desktopFace());

    // Qt's own title bar measures the title in the application's face and
    // draws it 14 pixels high, centred by that measure and cut off before
    // the buttons: the forms' small bold face put the title too far right
    // and drew it too wide. There the application gets the title bar's
    // face, and what took the forms' face from the application keeps it
    // as its class's: the main window and the title measure that widens a
    // message box. The switch waits for the first window to be shown, as
    // the form builds each page on its own before it joins the notebook:
    // made in another face than the window's, every page would be refaced
    // and laid out once more.
    if (titleBars == TitleBars::Qt) {
        for (const char* tookTheFormFace : {"QMainWindow", "QMdiSubWindowTitleBar"})
            QApplication::setFont(formFace, tookTheFormFace);
        titleBarFacePending = true;
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (std::any_of(windows.begin(), windows.end(), [](const QWidget* w) { return w->isVisible(); }))
            useTitleBarFace();
    } else {
        titleBarFacePending = false;
    }
}

namespace {

// Name the stand-in face outright when the original is missing: a family
// that does not exist sends every lookup through the fallback search. The
// installed families are listed as they are, without asking fontconfig to
// resolve the name as an alias (hasFamily does, at the cost of a font
// match for each name before the first frame).
QFont fixedFace(const QString& wanted, int pixelSize, bool bold)
{
    const QString family = QFontDatabase::families().contains(wanted, Qt::CaseInsensitive)
                               ? wanted
                               : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

QFont dialogFont(int pixelSize, bool bold)
{
    static const QFont face = fixedFace(u"MS Sans Serif"_s, 11, false);
    QFont font = face;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont windowFont()
{
    static const QFont face = fixedFace(u"System"_s, 13, false);
    return face;
}

qreal desktopFontScale(const QFont& desktopFace)
{
    const qreal points =
        desktopFace.pointSizeF() > 0 ? desktopFace.pointSizeF() : desktopFace.pixelSize() * qreal(72) / 96;
    return std::clamp(qRound(points / 10 * 4) / qreal(4), qreal(1), qreal(3));
}

void scaleForDesktopFont(qreal scale)
{
    desktopScale = scale;
}

namespace {

void centreNow(QWidget* window)
{
    // A window given a size of its own keeps it.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.x() + (area.width() - window->width()) / 2, area.y() + (area.height() - window->height()) / 2);
}

// Centres its window when it is first shown: only then is its size final
// (the menu bar, for one, has its height once it is polished). The show
// event comes before the window is mapped, so it appears in its place.
class CentreAtShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched == parent()) {
            centreNow(static_cast<QWidget*>(watched));
            deleteLater();
        }
        return false;
    }
};

} // namespace

void centreOnScreen(QWidget* window)
{
    if (window->isVisible()) {
        centreNow(window);
        return;
    }
    window->installEventFilter(new CentreAtShow(window));
}
