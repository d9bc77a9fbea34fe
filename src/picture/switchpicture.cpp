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
    stale_ = false;
    update();
}

void SwitchPicture::setPainter(std::function<void(QImage&)> painter)
{
    painter_ = std::move(painter);
    invalidate();
}

void SwitchPicture::invalidate()
{
    stale_ = true;
    update(); // nothing happens while the picture is hidden
}

const QImage& SwitchPicture::image() const
{
    if (stale_ && painter_) {
        stale_ = false;
        painter_(image_);
    }
    return image_;
}

QSize SwitchPicture::sizeHint() const
{
    return QSize(SwitchGeometry::kPictureWidth, SwitchGeometry::kPictureHeight);
}

void SwitchPicture::paintEvent(QPaintEvent* event)
{
    const QImage& picture = image();
    QPainter painter(this);
    if (!picture.rect().contains(event->rect()))
        painter.fillRect(event->rect(), palette().window());
    // At a whole scale every picture pixel becomes a block of screen pixels,
    // crisp; at a fractional one, blocks of two sizes would deform the digits,
    // so the picture is filtered instead. (The device transform holds the
    // screen's scale, also when the widget is rendered into an image.)
    const qreal scale = painter.deviceTransform().m11();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale != std::floor(scale));
    // The whole picture, clipped to the update: a filtered part would blur
    // against its own edges.
    painter.drawImage(QPoint(0, 0), picture);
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
