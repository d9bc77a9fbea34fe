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
    m_image = image;
    update();
}

QSize SwitchPicture::sizeHint() const
{
    return QSize(SwitchGeometry::kPictureWidth, SwitchGeometry::kPictureHeight);
}

void SwitchPicture::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (!m_image.rect().contains(event->rect()))
        painter.fillRect(event->rect(), palette().window());
    // At a whole scale every picture pixel becomes a block of screen pixels,
    // crisp; at a fractional one, blocks of two sizes would deform the digits,
    // so the picture is filtered instead.
    // (The device transform holds the screen's scale, also when the widget is
    // rendered into an image of another scale.)
    const qreal scale = painter.deviceTransform().m11();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != std::floor(scale));
    // The whole picture, clipped to the update: a filtered part would blur
    // against its own edges.
    painter.drawImage(QPoint(0, 0), m_image);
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
