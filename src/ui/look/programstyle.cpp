#include "programstyle.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QFontMetrics>
#include <QPointer>
#include <QWidget>
#include <QStyleOption>
#include <QTabBar>

#include <algorithm>

#include "deferredicon.h"

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

namespace {

// A copy of `icon` that draws as `icon` does on its first use, on every use.
// An icon made from picture files loads each file when first drawn and then
// files it under the picture's own size: the 16 px picture of the dialogs'
// No button is 16 x 15, and from then on a request for 16 px takes the 32 px
// picture scaled down. A copy through QDataStream holds the pictures loaded,
// each under the size it was listed with, so it never changes.
QIcon settled(const QIcon& icon)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << icon;
    }
    QIcon copy;
    QDataStream in(bytes);
    in >> copy;
    return in.status() == QDataStream::Ok && copy.isNull() == icon.isNull() ? copy : icon;
}

} // namespace

QSize ProgramStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                                     const QWidget* widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (type == CT_TabBarTab && tab &&
        (tab->shape == QTabBar::RoundedNorth || tab->shape == QTabBar::RoundedSouth ||
         tab->shape == QTabBar::TriangularNorth || tab->shape == QTabBar::TriangularSouth)) {
        // The style's padding alone, measured on contents wider than any
        // minimum it sets.
        const QSize roomy(contents.width() + 10000, contents.height());
        const int padding = QProxyStyle::sizeFromContents(type, option, roomy, widget).width() - roomy.width();
        size.setWidth(std::min(size.width(), contents.width() + std::max(padding, 0)));
        // No taller than Fusion makes it: the form's pages sit below a tab
        // row of that height, and the Adwaita styles' 36 px pushed the
        // bottoms of the pages out of the window.
        // (The contents hold the style's own vertical padding already.)
        const QFontMetrics metrics = widget ? widget->fontMetrics() : option->fontMetrics;
        size.setHeight(std::min(size.height(), metrics.height() + kTabRowPadding));
    }
    return size;
}

void ProgramStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (element == CE_TabBarTabLabel && !(option->state & State_Selected)) {
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option); tab && !tab->text.isEmpty()) {
            // The text in the palette's own window text: the Adwaita styles
            // fade an unselected tab's (3.4:1 under Adwaita-HighContrast).
            QStyleOptionTab withoutText(*tab);
            withoutText.text.clear();
            QProxyStyle::drawControl(element, &withoutText, painter, widget);
            int alignment = Qt::AlignCenter | Qt::TextShowMnemonic;
            if (!proxy()->styleHint(SH_UnderlineShortcut, option, widget))
                alignment |= Qt::TextHideMnemonic;
            proxy()->drawItemText(painter, proxy()->subElementRect(SE_TabBarTabText, tab, widget), alignment,
                                  tab->palette, tab->state & State_Enabled, tab->text, QPalette::WindowText);
            return;
        }
    }
    if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected) &&
        !(option->state & State_Sunken)) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            QStyleOptionMenuItem current(*item);
            current.state |= State_Sunken;
            QProxyStyle::drawControl(element, &current, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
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
    return *icons_.insert(key, settled(QProxyStyle::standardIcon(standardIcon, option, widget)));
}
