#include "switchpicture.h"

#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "switchgeometry.h"

SwitchPicture::SwitchPicture(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
    // The picture covers the whole widget: nothing behind it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SwitchPicture::setImage(const QImage& image)
{
    image_ = image;
    update();
}

QSize SwitchPicture::sizeHint() const
{
    return QSize(SwitchGeometry::kPictureWidth, SwitchGeometry::kPictureHeight);
}

void SwitchPicture::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!image_.rect().contains(event->rect()))
        painter.fillRect(event->rect(), palette().window());
    const QRect shown = event->rect() & image_.rect();
    if (!shown.isEmpty())
        painter.drawImage(shown.topLeft(), image_, shown);
}

void SwitchPicture::mouseReleaseEvent(QMouseEvent* event)
{
    // The pixel under the pointer, also for fractional positions on scaled
    // screens.
    const QPointF at = event->position();
    const QPoint pixel(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    Q_EMIT released(pixel, event->button(), event->modifiers());
    event->accept();
}
