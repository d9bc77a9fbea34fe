#include "switchpicture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "bankpicture.h"
#include "switchgeometry.h"
#include "switchnaming.h"
#include "switchwords.h"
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
    const SwitchWords words = describer_ ? describer_(switches_, position, switchNumber) : SwitchWords{};
    SwitchInfo info{words.name, words.onMeaning, switchOn(switches_, position, switchNumber),
                    switchOn(switches_, position, switchNumber) != switchOn(shown_, position, switchNumber)};
    info.description = QString::fromStdString(switchReaderDescription(info.description.toStdString(), info.changed));
    return info;
}

bool SwitchPicture::focusFrameShown() const
{
    // The window's own mark of keyboard use, which styles frame the focus by:
    // the picture's frame shows and goes with every other control's ring.
    return hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange);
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
    // However it was flipped (a click, Space, the toggle action with the
    // focus elsewhere): a reader that follows the switch says its new state.
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        event.setChild(switchChildIndex(position_, switch_));
        QAccessible::updateAccessibility(&event);
    }
}

QRect SwitchPicture::currentFrame() const
{
    return focusFrameRect(position_, switch_);
}

QString SwitchPicture::toolTipText(int position, int switchNumber) const
{
    const SwitchInfo info = describe(position, switchNumber);
    // The state word as the sheet writes it; a screen reader hears it from
    // the check box's state instead. After it what ON stands for.
    QString text = info.name + (info.on ? QStringLiteral(", ON") : QStringLiteral(", off"));
    if (!info.description.isEmpty())
        text += QStringLiteral(" (") + info.description + u')';
    return text;
}

void SwitchPicture::showCurrentToolTip()
{
    if (!describer_)
        return;
    const QRect slot = slotRect(position_, switch_);
    QToolTip::showText(mapToGlobal(slot.bottomRight() + QPoint(2, 2)), toolTipText(position_, switch_), this,
                       currentFrame());
    // Qt tells a reader only the tip's new text, not that it appeared; the
    // reader reads a tip asked for by F1 when it appears.
    if (QAccessible::isActive())
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowType() == Qt::ToolTip && top->isVisible()) {
                QAccessibleEvent shown(top, QAccessible::ObjectShow);
                QAccessible::updateAccessibility(&shown);
            }
}

void SwitchPicture::showKeyboardFocus(bool shown)
{
    if (window()->testAttribute(Qt::WA_KeyboardFocusChange) == shown)
        return;
    window()->setAttribute(Qt::WA_KeyboardFocusChange, shown);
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
            QToolTip::showText(help->globalPos(), toolTipText(spot->position, spot->switchNumber), this,
                               slotRect(spot->position, spot->switchNumber));
        }
        return true;
    }
    return QWidget::event(event);
}

void SwitchPicture::copyWords()
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(formatSwitchWords(switches_)));
    Q_EMIT switchesCopied();
}

void SwitchPicture::pasteWords()
{
    SwitchBank pasted;
    try {
        pasted = parseSwitchWords(QGuiApplication::clipboard()->text().toStdString());
    } catch (const std::invalid_argument& error) {
        Q_EMIT pasteRefused(QString::fromStdString(error.what()));
        return;
    }
    Q_EMIT switchesPasted(pasted);
}

void SwitchPicture::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copyWords();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteWords();
        return;
    }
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
        showKeyboardFocus(true);
        toggle(position_, switch_);
        return;
    case Qt::Key_F1:
        // Shift+F1, as "What's This" is asked: the tooltip of the current
        // switch, which the mouse would show.
        if (event->modifiers() != Qt::ShiftModifier) {
            QWidget::keyPressEvent(event);
            return;
        }
        showKeyboardFocus(true);
        showCurrentToolTip();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    showKeyboardFocus(true);
    setCurrent(position, switchNumber);
}

void SwitchPicture::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (focusFrameShown())
        update(currentFrame());
    // After the picture's own focus event, which Qt sends once this handler
    // has returned and which would otherwise replace the switch's.
    QMetaObject::invokeMethod(this, &SwitchPicture::announceCurrent, Qt::QueuedConnection);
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
    // Qt rounds a pointer's screen position to whole logical pixels, half
    // up: at scale 2 the screen pixels 2p - 1 and 2p both become p. Drawn
    // from the widget's corner, picture pixel p would cover 2p and 2p + 1,
    // and clicks would land one screen pixel beside the slots. So at whole
    // scales the picture moves up and left by half a pixel's worth of screen
    // pixels (rounded down); at 1.25 and 1.5 the rounding already matches
    // the filtered drawing.
    if (const qreal shift = scale == std::floor(scale) ? std::floor(scale / 2) / scale : 0.0; shift > 0) {
        painter.fillRect(event->rect(), QColor::fromRgb(picture.pixel(picture.width() - 1, picture.height() - 1)));
        painter.translate(-shift, -shift);
    }
    // The whole picture, clipped to the update: a filtered part would blur
    // against its own edges.
    painter.drawImage(QPoint(0, 0), picture);

    // The frame lies around the slot, in the gaps between slots and on the
    // bank body, over the picture and never in it.
    if (focusFrameShown()) {
        const QRect frame = currentFrame();
        const QColor colour = QColor::fromRgb(kFocusFrameColour);
        const int w = kFocusFrameWidth;
        painter.fillRect(QRect(frame.left(), frame.top(), frame.width(), w), colour);
        painter.fillRect(QRect(frame.left(), frame.bottom() - w + 1, frame.width(), w), colour);
        painter.fillRect(QRect(frame.left(), frame.top(), w, frame.height()), colour);
        painter.fillRect(QRect(frame.right() - w + 1, frame.top(), w, frame.height()), colour);
    }
}

void SwitchPicture::mousePressEvent(QMouseEvent* event)
{
    // A mouse user sees the picture as drawn, without the keyboard's frame.
    showKeyboardFocus(false);
    QWidget::mousePressEvent(event);
}

void SwitchPicture::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt hands over whole logical pixels (rounded from the screen's), and
    // paintEvent places the picture so that each one is drawn where the
    // screen pixels rounding to it are.
    const QPointF at = event->position();
    const QPoint pixel(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    // Every button and modifier flips alike; only the release point counts.
    if (const std::optional<SwitchSpot> spot = switchAt(pixel))
        toggle(spot->position, spot->switchNumber);
    else
        Q_EMIT releasedOffSwitches();
    event->accept();
}
