#include "switchpicture.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "bankpicture.h"
#include "switchgeometry.h"
#include "switchpictureaccessible.h"

using namespace SwitchGeometry;

SwitchPicture::SwitchPicture(QWidget* parent) : QWidget(parent), image_(loadSwitchPicture())
{
    setFixedSize(sizeHint());
    // The picture covers the whole widget: nothing behind it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    installSwitchPictureAccessibility();
}

void SwitchPicture::setDescriber(Describer describer)
{
    describer_ = std::move(describer);
}

SwitchPicture::SwitchInfo SwitchPicture::describe(int position, int switchNumber) const
{
    return {describer_ ? describer_(switches_, position, switchNumber) : QString(),
            switchOn(switches_, position, switchNumber)};
}

bool SwitchPicture::focusFrameShown() const
{
    return keyboardUsed_ && hasFocus();
}

void SwitchPicture::setCurrent(int position, int switchNumber)
{
    position = std::clamp(position, 0, kBanks - 1);
    switchNumber = std::clamp(switchNumber, 1, kSwitchesPerBank);
    if (position == position_ && switchNumber == switch_)
        return;
    if (focusFrameShown())
        update(currentFrame());
    position_ = position;
    switch_ = switchNumber;
    if (focusFrameShown())
        update(currentFrame());
    announceCurrent();
}

void SwitchPicture::toggle(int position, int switchNumber)
{
    setCurrent(position, switchNumber);
    Q_EMIT switchToggled(position_, switch_);
    if (hasFocus() && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        event.setChild(switchChildIndex(position_, switch_));
        QAccessible::updateAccessibility(&event);
    }
}

QRect SwitchPicture::currentFrame() const
{
    return slotRect(position_, switch_).adjusted(-1, -1, 1, 1);
}

void SwitchPicture::showKeyboardFocus()
{
    if (keyboardUsed_)
        return;
    keyboardUsed_ = true;
    update(currentFrame());
}

void SwitchPicture::announceCurrent()
{
    if (!hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(switchChildIndex(position_, switch_));
    QAccessible::updateAccessibility(&event);
}

bool SwitchPicture::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<SwitchSpot> spot = switchAt(help->pos());
        if (!spot || !describer_) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), describe(spot->position, spot->switchNumber).name, this,
                               slotRect(spot->position, spot->switchNumber));
        }
        return true;
    }
    return QWidget::event(event);
}

void SwitchPicture::keyPressEvent(QKeyEvent* event)
{
    int position = position_;
    int switchNumber = switch_;
    switch (event->key()) {
    case Qt::Key_Up:
        --switchNumber;
        break;
    case Qt::Key_Down:
        ++switchNumber;
        break;
    case Qt::Key_Left:
        --position;
        break;
    case Qt::Key_Right:
        ++position;
        break;
    case Qt::Key_Home:
        switchNumber = 1;
        break;
    case Qt::Key_End:
        switchNumber = kSwitchesPerBank;
        break;
    case Qt::Key_Space:
        if (event->isAutoRepeat())
            break;
        showKeyboardFocus();
        toggle(position_, switch_);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    showKeyboardFocus();
    setCurrent(position, switchNumber);
}

void SwitchPicture::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        keyboardUsed_ = true;
    if (focusFrameShown())
        update(currentFrame());
    announceCurrent();
}

void SwitchPicture::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update(currentFrame());
}

void SwitchPicture::setBanks(const SwitchBank& switches, const SwitchBank& shown)
{
    switches_ = switches;
    shown_ = shown;
    stale_ = true;
    update(); // nothing happens while the picture is hidden
}

const QImage& SwitchPicture::image() const
{
    // paintBanks redraws every slot, so drawing over the last drawing
    // gives the same picture as drawing over the stored one.
    if (stale_) {
        stale_ = false;
        paintBanks(image_, switches_, shown_);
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

    // The frame lies one pixel around the slot, in the gaps between slots
    // and on the bank body, over the picture and never in it.
    if (focusFrameShown()) {
        const QRect frame = currentFrame();
        const QColor colour = palette().color(QPalette::Highlight);
        painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), 1), colour);
        painter.fillRect(QRect(frame.left(), frame.bottom(), frame.width(), 1), colour);
        painter.fillRect(QRect(frame.left(), frame.top(), 1, frame.height()), colour);
        painter.fillRect(QRect(frame.right(), frame.top(), 1, frame.height()), colour);
    }
}

void SwitchPicture::mousePressEvent(QMouseEvent* event)
{
    // A mouse user sees the picture as drawn, without the keyboard's frame.
    if (keyboardUsed_) {
        keyboardUsed_ = false;
        update(currentFrame());
    }
    QWidget::mousePressEvent(event);
}

void SwitchPicture::mouseReleaseEvent(QMouseEvent* event)
{
    // The pixel under the pointer, also for fractional positions on scaled
    // screens.
    const QPointF at = event->position();
    const QPoint pixel(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    // Every button and modifier flips alike; only the release point counts.
    if (const std::optional<SwitchSpot> spot = switchAt(pixel))
        toggle(spot->position, spot->switchNumber);
    else
        Q_EMIT releasedOffSwitches();
    event->accept();
}
