#pragma once

// Start-up benchmarks: once the window has been exposed and painted, print
// "shown" (and optionally a census of the window's widgets) and quit.
#include <cstdio>
#include <map>

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

class ShownProbe : public QObject {
public:
    explicit ShownProbe(QWidget* window, bool census = false) : window_(window), census_(census)
    {
        window_->winId(); // make sure the native window exists
        window_->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && !reported_) {
            reported_ = true;
            // Handle the first expose here, which paints the first frame,
            // and report at once: work the program queued for after that
            // frame is not start-up.
            watched->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            report();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

    // "size=505x394,QComboBox=22,QLabel=40,..." for the reference window:
    // the window's size as shown, then its widgets by kind.
    static QString census(const QWidget* window)
    {
        std::map<QString, int> kinds;
        for (const QWidget* w : window->findChildren<QWidget*>())
            ++kinds[QString::fromLatin1(w->metaObject()->className())];
        QStringList parts{QStringLiteral("size=%1x%2").arg(window->width()).arg(window->height())};
        for (const auto& [kind, count] : kinds)
            parts << kind + u'=' + QString::number(count);
        return parts.join(u',');
    }

private:
    void report()
    {
        if (census_)
            std::printf("census %s\n", qPrintable(census(window_)));
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        // exit(), not quit(): quit() closes the windows, and the main window
        // would ask its save prompt.
        QCoreApplication::exit(0);
    }

    QWidget* window_;
    bool census_;
    bool reported_ = false;
};
