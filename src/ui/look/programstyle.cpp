#include "programstyle.h"

#include <QApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QFile>
#include <QPointer>
#include <QWidget>
#include <QStyleOption>
#include <QTabBar>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "deferredicon.h"

int ProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

namespace {

// A copy of an icon made from picture files that draws on every use as the
// original does once it has been drawn at every size. Such an
// icon loads each file when first drawn and then files it under the
// picture's own size: the 16 px picture of the dialogs' Yes button is
// 16 x 14, and from then on a request for 16 px takes the 32 px picture
// scaled down, as the dialogs have always shown it (something always draws
// the icon once before the button paints). The copy holds the pictures
// under their own sizes and picks, scales and greys them as the original
// does.
class LoadedIconEngine : public QIconEngine {
public:
    explicit LoadedIconEngine(const QIcon& icon) : original_(icon)
    {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
            for (QIcon::State state : {QIcon::Off, QIcon::On})
                for (const QSize& size : icon.availableSizes(mode, state))
                    entries_.push_back({size, size, mode, state, {}, false, {}});
    }

    // The icon of PNG files listed under these sizes, each file read when a
    // draw first needs it (Qt's own icon of files reads every one as it is
    // made, the 128 px pictures a dialog never draws among them).
    explicit LoadedIconEngine(const QList<std::pair<QString, QSize>>& files)
    {
        for (const auto& [file, size] : files)
            entries_.push_back({size, size, QIcon::Normal, QIcon::Off, {}, false, file});
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const Entry* entry = chosen(size, mode, state);
        if (!entry)
            return {};
        QPixmap pixmap = entry->pixmap;
        QSize shown = pixmap.size();
        if (!shown.isNull() && (shown.width() > size.width() || shown.height() > size.height()))
            shown.scale(size, Qt::KeepAspectRatio);
        if (pixmap.size() != shown)
            pixmap = pixmap.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (entry->mode != mode && mode != QIcon::Normal) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            if (!generated.isNull())
                pixmap = generated;
        }
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const Entry* entry = chosen(size, mode, state);
        if (!entry || entry->size.isNull())
            return {};
        QSize actual = entry->size;
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        for (std::size_t i = 0; i < entries_.size();)
            i = entries_[i].mode == mode && entries_[i].state == state && !load(entries_[i]) ? i : i + 1;
        QList<QSize> sizes;
        for (const Entry& entry : entries_)
            if (entry.mode == mode && entry.state == state && !entry.size.isEmpty())
                sizes << entry.size;
        return sizes;
    }

    bool isNull() override
    {
        for (std::size_t i = 0; i < entries_.size();)
            if (load(entries_[i]))
                return false;
        return true;
    }
    QIconEngine* clone() const override { return new LoadedIconEngine(*this); }

private:
    struct Entry {
        QSize size; // as listed until loaded, then the picture's own
        QSize listed;
        QIcon::Mode mode;
        QIcon::State state;
        QPixmap pixmap;
        bool loaded;
        QString file; // read from here, else taken from the original
    };

    // Loads an entry's picture once; one that cannot be loaded goes, as the
    // original drops it. False when it went (the entry is gone).
    bool load(Entry& entry)
    {
        if (entry.loaded)
            return true;
        if (!entry.file.isEmpty()) {
            // The format is known: asking each image plugin whether it reads
            // the file would load them all on the run's first picture.
            QImageReader reader(entry.file, "png");
            reader.setAutoDetectImageFormat(false);
            const QImage image = reader.read();
            if (image.isNull()) {
                entries_.erase(entries_.begin() + (&entry - entries_.data()));
                return false;
            }
            entry.pixmap = QPixmap::fromImage(image);
            entry.size = entry.pixmap.size();
            entry.loaded = true;
            return true;
        }
        QPixmap picture = original_.pixmap(entry.listed, entry.mode, entry.state);
        // Qt 6.8 hands a picture larger than its listed size scaled to fit
        // it (the tool bar's 5 x 8 arrow, listed as 5 x 5), then lists it
        // under its own size: take it at that size, as the original draws.
        for (const QSize& own : original_.availableSizes(entry.mode, entry.state)) {
            const bool listedByAnother = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
                return e.mode == entry.mode && e.state == entry.state && e.listed == own;
            });
            if (!picture.isNull() && !listedByAnother &&
                own.scaled(entry.listed, Qt::KeepAspectRatio) == picture.size() &&
                (own.width() > picture.width() || own.height() > picture.height())) {
                picture = original_.pixmap(own, entry.mode, entry.state);
                break;
            }
        }
        if (picture.isNull()) {
            entries_.erase(entries_.begin() + (&entry - entries_.data()));
            return false;
        }
        entry.pixmap = picture;
        entry.size = picture.size();
        entry.loaded = true;
        return true;
    }

    // The picture the original would take once every picture were loaded,
    // loading only those the choice depends on: a chosen picture is loaded
    // and the choice made again with its own size, until it stands. (The
    // 128 px pictures a dialog never draws stay unread.)
    const Entry* chosen(const QSize& size, QIcon::Mode mode, QIcon::State state)
    {
        for (;;) {
            const Entry* entry = bestMatch(size, mode, state);
            if (!entry || entry->loaded)
                return entry;
            load(entries_[static_cast<std::size_t>(entry - entries_.data())]);
        }
    }

    // Of two pictures, the smallest that is at least as large as wanted, or
    // else the largest.
    static const Entry* closer(const QSize& size, const Entry* a, const Entry* b)
    {
        const auto area = [](const QSize& s) { return s.width() * s.height(); };
        const int wanted = area(size), areaA = area(a->size), areaB = area(b->size);
        const int pick = std::min(areaA, areaB) >= wanted ? std::min(areaA, areaB) : std::max(areaA, areaB);
        return pick == areaA ? a : b;
    }

    const Entry* match(const QSize& size, QIcon::Mode mode, QIcon::State state) const
    {
        const Entry* best = nullptr;
        for (const Entry& entry : entries_)
            if (entry.mode == mode && entry.state == state)
                best = best ? closer(size, best, &entry) : &entry;
        return best;
    }

    // The picture for a mode and state, else the nearest kin's.
    const Entry* bestMatch(const QSize& size, QIcon::Mode mode, QIcon::State state) const
    {
        const QIcon::State other = state == QIcon::On ? QIcon::Off : QIcon::On;
        std::vector<std::pair<QIcon::Mode, QIcon::State>> order{{mode, state}};
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            const QIcon::Mode twin = mode == QIcon::Disabled ? QIcon::Selected : QIcon::Disabled;
            order.insert(order.end(), {{QIcon::Normal, state},
                                       {QIcon::Active, state},
                                       {mode, other},
                                       {QIcon::Normal, other},
                                       {QIcon::Active, other},
                                       {twin, state},
                                       {twin, other}});
        } else {
            const QIcon::Mode twin = mode == QIcon::Normal ? QIcon::Active : QIcon::Normal;
            order.insert(order.end(), {{twin, state},
                                       {mode, other},
                                       {twin, other},
                                       {QIcon::Disabled, state},
                                       {QIcon::Selected, state},
                                       {QIcon::Disabled, other},
                                       {QIcon::Selected, other}});
        }
        for (const auto& [m, s] : order)
            if (const Entry* entry = match(size, m, s))
                return entry;
        return nullptr;
    }

    QIcon original_;
    std::vector<Entry> entries_;
};

// A theme's icon finds its pictures by name and stays as it is; one made
// from picture files gets a copy with its pictures loaded.
QIcon settled(const QIcon& icon)
{
    if (icon.isNull() || !icon.name().isEmpty())
        return icon;
    return QIcon(new LoadedIconEngine(icon));
}

// The dialog buttons' icons of Qt's common style, by the name of their
// pictures, for the styles that take them from there (Fusion) where the icon
// theme has none of its own; empty for any other.
std::optional<QIcon> dialogButtonIcon(QStyle::StandardPixmap which, const QStyle* base)
{
    struct Button {
        QStyle::StandardPixmap which;
        const char* picture;
        std::initializer_list<const char*> themeNames;
    };
    static const Button buttons[] = {
        {QStyle::SP_DialogOkButton, "ok", {"dialog-ok"}},
        {QStyle::SP_DialogCancelButton, "cancel", {"dialog-cancel", "process-stop"}},
        {QStyle::SP_DialogYesButton, "yes", {"dialog-ok"}},
        {QStyle::SP_DialogNoButton, "no", {"dialog-cancel", "process-stop"}},
        {QStyle::SP_DialogSaveButton, "save", {"document-save"}},
        {QStyle::SP_DialogCloseButton, "close", {"window-close"}},
        {QStyle::SP_DialogHelpButton, "help", {"help-contents"}},
        {QStyle::SP_DialogDiscardButton, "delete", {"edit-delete"}},
    };
    if (!base || base->name().compare(u"fusion", Qt::CaseInsensitive) != 0)
        return {};
    const auto button =
        std::find_if(std::begin(buttons), std::end(buttons), [&](const Button& b) { return b.which == which; });
    if (button == std::end(buttons))
        return {};
    if (QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty())
        for (const char* name : button->themeNames)
            if (QIcon::hasThemeIcon(QString::fromLatin1(name)))
                return {};
    QList<std::pair<QString, QSize>> files;
    for (int side : {16, 32, 128})
        files.push_back({QStringLiteral(":/qt-project.org/styles/commonstyle/images/standardbutton-%1-%2.png")
                             .arg(QLatin1StringView(button->picture))
                             .arg(side),
                         QSize(side, side)});
    for (const auto& [file, size] : files)
        if (!QFile::exists(file))
            return {};
    return QIcon(new LoadedIconEngine(files));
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
        return *icons_.insert(
            key, deferredIcon([style, standardIcon, direction] {
                // Settled as the other kept icons: Qt 6.8 lists a picture file
                // under its listed size until it is drawn, then its own.
                return style ? settled(style->QProxyStyle::standardIcon(standardIcon, &direction, nullptr)) : QIcon();
            }));
    }
    // (Asking such an icon whether it is null would read a picture.)
    if (std::optional<QIcon> fromFiles = dialogButtonIcon(standardIcon, baseStyle()))
        return *icons_.insert(key, *fromFiles);
    return *icons_.insert(key, settled(QProxyStyle::standardIcon(standardIcon, option, widget)));
}
