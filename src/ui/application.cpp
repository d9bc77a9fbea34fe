#include "application.h"

#include <QFontDatabase>

#include <QCoreApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr char kHelpFileProperty[] = "om7HelpFile";
}

void SetApplicationHelpFile(const QString& helpFile)
{
    QCoreApplication::instance()->setProperty(kHelpFileProperty, helpFile);
}

QString ApplicationHelpFile()
{
    return QCoreApplication::instance()->property(kHelpFileProperty).toString();
}

namespace {

// Name the stand-in face outright when the original is missing: a family
// that does not exist sends every lookup through the fallback search.
QFont FixedFace(const QString& wanted, int pixelSize, bool bold)
{
    const QString family = QFontDatabase::hasFamily(wanted)
                               ? wanted
                               : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

QFont DialogFont(int pixelSize, bool bold)
{
    static const QFont face = FixedFace(u"MS Sans Serif"_s, 11, false);
    QFont font = face;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont WindowFont()
{
    static const QFont face = FixedFace(u"System"_s, 13, false);
    return face;
}

void CentreOnScreen(QWidget* window)
{
    // A window given a size of its own keeps it.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}
