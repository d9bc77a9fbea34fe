#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

// Shows the switch-bank picture unscaled at its top-left corner, so widget
// and picture coordinates are the same, and reports every mouse-button
// release on it. The owner draws into its own QImage and hands it over with
// setImage; the widget keeps a shallow (implicitly shared) copy.
class SwitchPicture : public QWidget {
    Q_OBJECT

public:
    explicit SwitchPicture(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // Any button, any modifiers; pos is the release point in picture pixels.
    void released(QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
};
