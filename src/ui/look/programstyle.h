#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

// The application's style: the platform's, with these changes.
// - Drop-downs open as a list of a fixed number of items (5, or 8 for
//   UnderDetectCB); the platform style would show the whole list at once.
// - Each standard icon (message boxes, dialog buttons, the print dialog) is
//   looked up once per run and kept: every look-up searches the icon theme's
//   folders, thousands of file checks for each message box. A kept icon
//   draws the same on every use, as the platform's does once it has been
//   drawn.
// - A tap on Alt shows the menu bar's current item highlighted, as an open
//   menu shows it; Fusion draws it only while the menu is open, so the
//   keyboard user could not see that the menu bar had the focus.
// - A tab is as wide as its text and the style's padding: a style's minimum
//   tab width (80 px in the Adwaita styles) would push the last of the six
//   tabs behind scroll arrows. Styles without one measure as they do. A tab
//   is no taller than its text and Fusion's padding (the form's pages sit
//   below a row of that height), and an unselected tab's text is drawn in
//   the palette's window text (the Adwaita styles fade it).
inline constexpr int kTabRowPadding = 12;

class ProgramStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    mutable QHash<int, QIcon> icons_;
};
