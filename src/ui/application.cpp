#include "application.h"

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

QFont DialogFont(int pixelSize, bool bold)
{
    QFont font(u"MS Sans Serif"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void CentreOnScreen(QWidget* window)
{
    window->adjustSize();
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}
