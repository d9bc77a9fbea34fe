#include "programstyle.h"

#include <QGuiApplication>
#include <QStyleOption>

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon ProgramStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                 const QWidget* widget) const
{
    // The arrows depend on the direction of writing; nothing else an icon
    // is asked with changes which icon it is.
    const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const int key = static_cast<int>(standardIcon) * 2 + (rightToLeft ? 1 : 0);
    auto it = icons_.constFind(key);
    if (it == icons_.constEnd())
        it = icons_.insert(key, QProxyStyle::standardIcon(standardIcon, option, widget));
    return *it;
}
