#pragma once

#include <functional>

#include <QImage>
#include <QPoint>
#include <QWidget>

// Shows the switch-bank picture unscaled at its top-left corner, so widget
// and picture coordinates are the same, and reports every mouse-button
// release on it. The owner either hands over a finished image (setImage), or
// gives a drawing of its own (setPainter) that runs on the widget's image
// only when the picture is about to be seen or read after invalidate().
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

Q_SIGNALS:
    // Any button, any modifiers; pos is the release point in picture pixels.
    void released(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    mutable QImage image_;
    std::function<void(QImage&)> painter_;
    mutable bool stale_ = false;
};
