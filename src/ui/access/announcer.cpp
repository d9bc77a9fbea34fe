#include "announcer.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>

namespace {

constexpr char kReadout[] = "om7Readout";
constexpr char kTieOrder[] = "om7TieOrder";
constexpr char kSpoken[] = "om7Spoken";
constexpr char kNameOnShow[] = "om7NameOnShow";

// Gives a label its readout as its name when it shows.
void tellDescriptionsOf(QLabel* readout);

class NameOnShow : public QObject {
public:
    explicit NameOnShow(QLabel* label) : QObject(label) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* label = static_cast<QLabel*>(watched);
            const QString spoken = label->property(kSpoken).toString();
            if (label->accessibleName() != spoken)
                label->setAccessibleName(spoken);
            tellDescriptionsOf(label);
        }
        return false;
    }
};

int tieOrder(const QLabel* readout)
{
    return readout ? readout->property(kTieOrder).toInt() : 0;
}

// The readouts queued since the last message, spoken once the changes have
// paused: longer than a list's type-ahead interval, so typing "60" is one
// burst.
class ReadoutQueue : public QObject {
public:
    explicit ReadoutQueue(QObject* parent) : QObject(parent)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &ReadoutQueue::speak);
    }

    bool holds(const QLabel* readout) const
    {
        return std::any_of(queued_.cbegin(), queued_.cend(),
                           [readout](const QPointer<QLabel>& q) { return q == readout; });
    }

    void add(QLabel* readout)
    {
        if (!queued_.contains(readout))
            queued_.append(readout);
        timer_.start(QGuiApplication::styleHints()->keyboardInputInterval() + 100);
    }

private:
    void speak()
    {
        // In the order the readouts were tied (Alarm1's before Alarm2's),
        // whatever order the changes came in.
        std::stable_sort(queued_.begin(), queued_.end(), [](const QPointer<QLabel>& a, const QPointer<QLabel>& b) {
            return tieOrder(a) < tieOrder(b);
        });
        QWidget* window = nullptr;
        QStringList parts;
        for (const QPointer<QLabel>& readout : std::as_const(queued_)) {
            if (!readout)
                continue;
            parts.append(spokenReadout(readout));
            window = readout->window();
        }
        queued_.clear();
        // From where the user is, so that the reader takes it as news of the
        // current window, also when the readouts sit on a page not shown.
        QWidget* source = QApplication::focusWidget();
        if (!window || !source || source->window() != window || !window->isActiveWindow())
            return;
        announce(source, parts.join(QStringLiteral(". ")));
    }

    QTimer timer_;
    QList<QPointer<QLabel>> queued_;
};

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
constexpr char kNotice[] = "om7Notice";

// Before Qt's own announcements: what AT-SPI readers speak unasked is a
// notification that appears (Orca reads it as it shows). A widget's notice
// is one, outside the tree, so that showing a page shows none of them; its
// name is the message.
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

ReadoutQueue* readoutQueue();

} // namespace

void tieReadout(QLabel* readout, QComboBox* list)
{
    static int tied = 0;
    readout->setProperty(kTieOrder, ++tied);
    // A label without a name of its own tells readers of every new text,
    // also while hidden (see setReadout); with one it is silent.
    if (readout->accessibleName().isEmpty())
        readout->setAccessibleName(readout->text());
    list->setProperty(kReadout, QVariant::fromValue(QPointer<QLabel>(readout)));
}

QLabel* readoutOf(const QComboBox* list)
{
    return list->property(kReadout).value<QPointer<QLabel>>().data();
}

QString spokenReadout(const QLabel* readout)
{
    return readout->property(kSpoken).toString();
}

void setReadout(QLabel* readout, const QString& spoken)
{
    if (spokenReadout(readout) == spoken)
        return;
    readout->setProperty(kSpoken, spoken);
    // A reader told of a change to a label it cannot see asks about it, and
    // keeps its answer: the label stays "not visible" to it after its page
    // shows, and flat review passes it over. So a hidden label takes its
    // readout as it shows.
    if (readout->isVisible()) {
        readout->setAccessibleName(spoken);
    } else if (!readout->property(kNameOnShow).toBool()) {
        readout->setProperty(kNameOnShow, true);
        readout->installEventFilter(new NameOnShow(readout));
    }
    // The drop-down's description ends with it: a reader that shows the
    // drop-down hears of the change. A hidden one is told as its readout
    // shows.
    if (readout->isVisible())
        tellDescriptionsOf(readout);
}

namespace {
void tellDescriptionsOf(QLabel* readout)
{
    if (!QAccessible::isActive())
        return;
    for (QComboBox* list : readout->window()->findChildren<QComboBox*>()) {
        // Not where the focus is: the reader would speak the change there at
        // once (Orca 48), and the announcement says it once the burst is over.
        if (readoutOf(list) == readout && !list->hasFocus()) {
            QAccessibleEvent changed(list, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }
}
} // namespace

namespace {
ReadoutQueue* readoutQueue()
{
    // Ends with the application, not at exit after it.
    static QPointer<ReadoutQueue> queue;
    if (!queue)
        queue = new ReadoutQueue(qApp);
    return queue;
}
} // namespace

void announceReadout(QLabel* readout)
{
    readoutQueue()->add(readout);
}

bool readoutPending(const QLabel* readout)
{
    return readoutQueue()->holds(readout);
}

std::function<void(QWidget*, const QString&)>& announcementWatcher()
{
    static std::function<void(QWidget*, const QString&)> watcher;
    return watcher;
}

void watchAnnouncements(std::function<void(QWidget* source, const QString& message)> watcher)
{
    announcementWatcher() = std::move(watcher);
}

void announce(QWidget* source, const QString& message)
{
    if (announcementWatcher())
        announcementWatcher()(source, message);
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
