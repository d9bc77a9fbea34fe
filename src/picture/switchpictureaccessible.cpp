/*
 * Presents the picture to assistive technology as a group of check boxes, one per switch. Qt calls
 * the factory for a SwitchPicture, and the group it returns makes each child when first asked and
 * remembers it by its registered id. Children keep no switch state: they ask the picture on every
 * query, and their toggle action goes through the picture's own toggle(), as a click does. A
 * child's index encodes bank and switch, and must agree with switchChildIndex.
 */
#include "switchpictureaccessible.h"

#include <array>
#include <memory>

#include <QAccessibleWidget>
#include <QPointer>

#include "switchgeometry.h"
#include "switchpicture.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kSwitchCount = SwitchGeometry::kBanks * SwitchGeometry::kSwitchesPerBank;

class SwitchPictureAccessible;

// One switch. It has no object of its own; the picture answers for it.
class SwitchAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SwitchAccessible(SwitchPicture* picture, int index) : picture_(picture), index_(index) {}

    // The QPointer turns null when the picture is destroyed, so a child still held by a client
    // reports itself invalid and answers with empty values.
    bool isValid() const override { return !picture_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return picture_ ? picture_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(picture_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!picture_)
            return {};
        if (t == QAccessible::Name)
            return picture_->describe(position(), switchNumber()).name;
        if (t == QAccessible::Description)
            return picture_->describe(position(), switchNumber()).description;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!picture_)
            return {};
        // The whole slot, not the lever, so the rectangle stays put when the switch flips.
        const QRect slot = SwitchGeometry::slotRect(position(), switchNumber());
        return QRect(picture_->mapToGlobal(slot.topLeft()), slot.size());
    }

    QAccessible::Role role() const override { return QAccessible::CheckBox; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!picture_)
            return s;
        s.checkable = true;
        s.checked = picture_->describe(position(), switchNumber()).on;
        s.focusable = true;
        // Focus belongs to the widget; a switch has it only while it is also the picture's current
        // one.
        s.focused = picture_->hasFocus() && picture_->currentPosition() == position() &&
                    picture_->currentSwitch() == switchNumber();
        s.invisible = !picture_->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the action part lies at another address than the
        // first base, and a plain this would reach the caller as the wrong pointer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& name) override
    {
        // Changes nothing by itself: toggle() makes the switch current and emits switchToggled,
        // and the new state shows once the owner calls setBanks.
        if (picture_ && name == toggleAction())
            picture_->toggle(position(), switchNumber());
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        // Space flips the picture's current switch, so it reaches this one only after the arrows
        // have made it current.
        return name == toggleAction() ? QStringList{u"Space"_s} : QStringList{};
    }

private:
    // With eight switches to a bank, index 10 is position 1 (10 / 8) and switch 3 (10 % 8 + 1).
    int position() const { return index_ / SwitchGeometry::kSwitchesPerBank; }
    int switchNumber() const { return index_ % SwitchGeometry::kSwitchesPerBank + 1; }

    QPointer<SwitchPicture> picture_;
    int index_;
};

class SwitchPictureAccessible : public QAccessibleWidget {
public:
    explicit SwitchPictureAccessible(SwitchPicture* picture) : QAccessibleWidget(picture, QAccessible::Grouping) {}

    ~SwitchPictureAccessible() override
    {
        // Registered interfaces belong to Qt's cache and would stay there after the picture is
        // gone. An id of 0 marks a child that was never asked for.
        for (QAccessible::Id id : ids_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return kSwitchCount; }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= kSwitchCount)
            return nullptr;
        QAccessible::Id& id = ids_[static_cast<std::size_t>(index)];
        // Registering once and reusing the id gives clients the same interface for a switch each
        // time. ids_ is mutable because this happens in a const method.
        if (!id)
            id = QAccessible::registerAccessibleInterface(new SwitchAccessible(picture(), index));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Looks only at children already made and creates none; any other interface gives -1.
        for (int i = 0; i < kSwitchCount; ++i)
            if (ids_[static_cast<std::size_t>(i)] &&
                QAccessible::accessibleInterface(ids_[static_cast<std::size_t>(i)]) == child)
                return i;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Qt passes screen coordinates, while switchAt wants the picture's, which are the widget's
        // own.
        const std::optional<SwitchGeometry::SwitchSpot> spot =
            SwitchGeometry::switchAt(picture()->mapFromGlobal(QPoint(x, y)));
        return spot ? child(switchChildIndex(spot->position, spot->switchNumber)) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        return picture()->hasFocus() ? child(switchChildIndex(picture()->currentPosition(), picture()->currentSwitch()))
                                     : nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a SwitchPicture.
    SwitchPicture* picture() const { return static_cast<SwitchPicture*>(widget()); }

    mutable std::array<QAccessible::Id, kSwitchCount> ids_{};
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // The class name is what justifies the cast below. Returning null for other classes leaves
    // them to Qt's remaining factories.
    if (className == u"SwitchPicture"_s && object && object->isWidgetType())
        return new SwitchPictureAccessible(static_cast<SwitchPicture*>(object));
    return nullptr;
}

} // namespace

void installSwitchPictureAccessibility()
{
    // The SwitchPicture constructor calls this each time; the static's initialiser runs on the
    // first call only.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}
