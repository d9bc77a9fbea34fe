/*
 * Registers a factory that Qt consults when it needs an accessible interface for an object. The
 * factory recognises a notebook's stack and pages by class name and parent, and returns null for
 * other objects, which leaves them to Qt's own handling. A page looks up its tab's text at each
 * query, so a renamed tab needs no update here.
 */
#include "pageaccessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

QTabWidget* notebookOfStack(const QObject* stack)
{
    return stack ? qobject_cast<QTabWidget*>(stack->parent()) : nullptr;
}

// A page of a notebook: named like its tab ("Metering"), mnemonic left out.
class PageAccessible : public QAccessibleWidget {
public:
    PageAccessible(QWidget* page, QTabWidget* notebook)
        : QAccessibleWidget(page, QAccessible::Grouping),
          notebook_(notebook)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // A name set on the page itself wins over the tab's text. The QPointer turns null once the
        // notebook is destroyed, which this test covers.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && notebook_) {
            const int index = notebook_->indexOf(widget());
            if (index >= 0)
                return QString(notebook_->tabText(index)).remove(u'&');
        }
        return QAccessibleWidget::text(t);
    }

private:
    QPointer<QTabWidget> notebook_;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == u"QStackedWidget"_s && notebookOfStack(widget))
        return new QAccessibleWidget(widget, QAccessible::Client);
    // Pages are plain widgets whose parent is a notebook's stack.
    if (className == u"QWidget"_s && qobject_cast<QStackedWidget*>(widget->parentWidget())) {
        if (QTabWidget* notebook = notebookOfStack(widget->parentWidget()))
            return new PageAccessible(widget, notebook);
    }
    return nullptr;
}

} // namespace

void installPageAccessibility()
{
    // The static's initialiser runs once, so repeated calls add no second factory.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}
