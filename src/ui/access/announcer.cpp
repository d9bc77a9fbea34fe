#include "announcer.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>

namespace {

constexpr char kAnnounced[] = "om7Announced";

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
constexpr char kNotice[] = "om7Notice";

// Before Qt's own announcements: what AT-SPI readers speak unasked is a
// notification that appears (Orca reads it as it shows). A widget's notice
// is one, outside the tree, so that showing a page shows none of them; its
// name is the message, its description what the widget is.
class NoticeAccessible : public QAccessibleInterface {
public:
    explicit NoticeAccessible(QWidget* source) : source_(source) {}

    void setMessage(const QString& message) { message_ = message; }

    bool isValid() const override { return !source_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return source_ ? source_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(source_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!source_)
            return {};
        if (t == QAccessible::Name)
            return message_;
        if (t == QAccessible::Description)
            return source_->accessibleDescription();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        return source_ ? QRect(source_->mapToGlobal(QPoint(0, 0)), source_->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !source_ || !source_->isVisible();
        return s;
    }

private:
    QPointer<QWidget> source_;
    QString message_;
};

NoticeAccessible* noticeFor(QWidget* source)
{
    QAccessible::Id id = source->property(kNotice).value<QAccessible::Id>();
    if (!id) {
        id = QAccessible::registerAccessibleInterface(new NoticeAccessible(source));
        source->setProperty(kNotice, QVariant::fromValue(id));
        QObject::connect(source, &QObject::destroyed, [id] { QAccessible::deleteAccessibleInterface(id); });
    }
    return static_cast<NoticeAccessible*>(QAccessible::accessibleInterface(id));
}
#endif

} // namespace

void markAnnouncedLabel(QLabel* label)
{
    label->setProperty(kAnnounced, true);
}

void announceLabel(QLabel* label)
{
    if (label->property(kAnnounced).toBool())
        announce(label, label->text());
}

void announce(QWidget* source, const QString& message)
{
    if (!QAccessible::isActive())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(source, message);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    NoticeAccessible* notice = noticeFor(source);
    notice->setMessage(message);
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}
