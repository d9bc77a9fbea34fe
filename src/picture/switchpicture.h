#pragma once

#include <functional>
#include <utility>

#include <QImage>
#include <QPoint>
#include <QWidget>

// Shows the switch-bank picture unscaled at its top-left corner, so widget
// and picture coordinates are the same, and reports every mouse-button
// release on it. The owner either hands over a finished image (setImage), or
// gives a drawing of its own (setPainter) that runs on the widget's image
// only when the picture is about to be seen or read after invalidate().
//
// From the keyboard one switch is current: the arrows, Home and End move it,
// Space flips it by reporting a release on its slot, exactly as a click
// there would. Its focus frame is drawn on top of the picture, and only once
// the keyboard has been used on it. Each switch has a tooltip and an
// accessible child (a check box with a toggle action) named by describer().
class SwitchPicture : public QWidget {
    Q_OBJECT

public:
    explicit SwitchPicture(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    // Draws over the current image; runs at most once per invalidate().
    void setPainter(std::function<void(QImage&)> painter);
    void invalidate();
    // The picture as it would be shown now.
    const QImage& image() const;

    QSize sizeHint() const override;

    // What a switch is: its name for tooltips and screen readers, and
    // whether it stands ON. position 0..15, switchNumber 1..8.
    struct SwitchInfo {
        QString name;
        bool on = false;
    };
    using Describer = std::function<SwitchInfo(int position, int switchNumber)>;
    void setDescriber(Describer describer);
    SwitchInfo describe(int position, int switchNumber) const;

    // The switch the keyboard acts on, and whether its frame shows.
    int currentPosition() const { return position_; }
    int currentSwitch() const { return switch_; }
    bool focusFrameShown() const;
    void setCurrent(int position, int switchNumber);
    // Flips a switch as a click on it would (Space, the toggle action).
    void toggle(int position, int switchNumber);

    // The switch whose slot holds the point, as {position, switchNumber}, or
    // {-1, -1}.
    static std::pair<int, int> switchAt(QPoint at);

Q_SIGNALS:
    // Any button, any modifiers; pos is the release point in picture pixels.
    void released(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The current switch's focus frame: one pixel around its slot.
    QRect currentFrame() const;
    void showKeyboardFocus();
    void announceCurrent();

    Describer describer_;
    int position_ = 1;
    int switch_ = 1;
    bool keyboardUsed_ = false;
    mutable QImage image_;
    std::function<void(QImage&)> painter_;
    mutable bool stale_ = false;
};
