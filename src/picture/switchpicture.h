#pragma once

#include <functional>

#include <QImage>
#include <QWidget>

#include "switchbank.h"

// Shows the switch-bank picture unscaled at its top-left corner, so widget
// and picture coordinates are the same, with the levers of the banks its
// owner hands over (setBanks). The levers are drawn only when the picture is
// about to be seen or read, not on every change while it is hidden.
//
// The picture decides which switch a mouse release hit and reports it as
// switchToggled; the owner flips that switch in its banks and hands them
// back. A release that hits no switch is reported too (releasedOffSwitches):
// the owner decodes its banks after every release on the picture.
//
// Ctrl+C puts the sixteen switch words on the clipboard as om7tool encode
// prints them; Ctrl+V takes fifteen or sixteen from there (switchesPasted).
//
// From the keyboard one switch is current: the arrows, Home and End move it,
// Space flips it through toggle(), as a click and the accessible toggle
// action do. Its focus frame is drawn on top of the picture while the window
// frames its focus: after a key, until the next mouse press. Each switch has a tooltip and an
// accessible child (a check box with a toggle action) named by describer().
class SwitchPicture : public QWidget {
    Q_OBJECT

public:
    explicit SwitchPicture(QWidget* parent = nullptr);

    // The banks to show: levers as in `switches`, a lever that differs from
    // `shown` marked red.
    void setBanks(const SwitchBank& switches, const SwitchBank& shown);
    const SwitchBank& switches() const { return switches_; }
    // The picture as it would be shown now.
    const QImage& image() const;

    QSize sizeHint() const override;

    // What a switch is called in tooltips and by screen readers, and what
    // its ON stands for ("ON: 60 Hertz"), from the banks shown. position
    // 0..15, switchNumber 1..8.
    struct SwitchWords {
        QString name;
        QString onMeaning;
    };
    using Describer = std::function<SwitchWords(const SwitchBank& switches, int position, int switchNumber)>;
    void setDescriber(Describer describer);
    struct SwitchInfo {
        QString name;
        // What ON stands for, and "changed" for a lever that differs from
        // the banks shown last (marked red): "ON: 60 Hertz, changed".
        QString description;
        bool on = false;
        bool changed = false;
    };
    SwitchInfo describe(int position, int switchNumber) const;

    // The switch the keyboard acts on, and whether its frame shows.
    int currentPosition() const { return position_; }
    int currentSwitch() const { return switch_; }
    bool focusFrameShown() const;
    void setCurrent(int position, int switchNumber);
    // Flips a switch: makes it current and reports it (switchToggled). A
    // click, Space and the accessible toggle action all come here. Shift+F1
    // shows the current switch's tooltip.
    void toggle(int position, int switchNumber);

Q_SIGNALS:
    // A switch to flip, position 0..15 and switch 1..8 as the device names
    // them; any button, any modifiers, Space or the toggle action.
    void switchToggled(int position, int switchNumber);
    // A mouse release on the picture that hit no switch.
    void releasedOffSwitches();
    // Ctrl+V with switch words on the clipboard (as om7tool encode prints
    // them): the banks they give.
    void switchesPasted(const SwitchBank& switches);
    // Ctrl+V with other text on the clipboard: why it is no switch words.
    void pasteRefused(const QString& reason);
    // Ctrl+C has put the switch words on the clipboard.
    void switchesCopied();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRect currentFrame() const;
    // The tooltip: the switch's name and its state word.
    QString toolTipText(int position, int switchNumber) const;
    void showCurrentToolTip();
    void copyWords();
    void pasteWords();
    // Marks the window as used by the keyboard, or by the mouse.
    void showKeyboardFocus(bool shown);
    void announceCurrent();

    Describer describer_;
    SwitchBank switches_{};
    SwitchBank shown_{};
    int position_ = 1;
    int switch_ = 1;
    mutable QImage image_;
    mutable bool stale_ = true;
};
