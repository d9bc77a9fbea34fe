#include "application.h"

#include <QFontDatabase>

#include <QApplication>
#include <QCoreApplication>
#include <QProxyStyle>
#include <QScreen>
#include <QVariant>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kHelpFileProperty[] = "om7HelpFile";

class ShortListStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void installProgramStyle()
{
    if (!dynamic_cast<ShortListStyle*>(QApplication::style()))
        QApplication::setStyle(new ShortListStyle);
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
    // Name the stand-in face outright when the original is missing: a family
    // that does not exist sends every lookup through the fallback search.
    static const QString family = [] {
        const QString wanted = u"MS Sans Serif"_s;
        return QFontDatabase::hasFamily(wanted) ? wanted
                                                : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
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
