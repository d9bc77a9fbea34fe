#include "programstyle.h"

#include <QGuiApplication>
#include <QPointer>
#include <QStyleOption>

#include "deferredicon.h"

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon ProgramStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    // The arrows depend on the direction of writing; nothing else an icon
    // is asked with changes which icon it is.
    const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    const int key = static_cast<int>(standardIcon) * 2 + (rightToLeft ? 1 : 0);
    auto it = icons_.constFind(key);
    if (it != icons_.constEnd())
        return *it;
    if (standardIcon == SP_ToolBarHorizontalExtensionButton || standardIcon == SP_ToolBarVerticalExtensionButton) {
        QStyleOption direction;
        direction.direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
        // The button may outlive the style (a style change replaces it).
        const QPointer<const ProgramStyle> style(this);
        // Every menu bar makes its extension button (shown only when the
        // menus do not fit) with this icon, and making it reads its three
        // pictures, which first loads Qt's list of image formats: 4 % of
        // the start-up.
        return *icons_.insert(key, deferredIcon([style, standardIcon, direction] {
                                  return style ? style->QProxyStyle::standardIcon(standardIcon, &direction, nullptr)
                                               : QIcon();
                              }));
    }
    return *icons_.insert(key, QProxyStyle::standardIcon(standardIcon, option, widget));
}
