// Preloaded into the program (LD_PRELOAD) to drive it as a user would, with
// no display to click on: once the main window shows the file named on the
// command line, File/Save. Every message box is written to standard output
// ("box: TEXT") and closed; after the Save's box the program quits.
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

namespace {

bool saveAsked = false;

QMainWindow* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(w); window && window->isVisible())
            return window;
    }
    return nullptr;
}

void step()
{
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        std::printf("box: %s\n", box->text().toLocal8Bit().constData());
        std::fflush(stdout);
        box->done(QMessageBox::Cancel);
        return;
    }
    QMainWindow* window = mainWindow();
    const QStringList args = QApplication::arguments();
    if (saveAsked || !window || args.size() < 2 ||
        !window->windowTitle().endsWith(QStringLiteral(" - ") + args.last().section(u'/', -1)))
        return;
    saveAsked = true;
    // Queued, not from this timer's own signal, which does not come again
    // while it runs: the Save's box waits for the next step.
    QMetaObject::invokeMethod(
        window,
        [window] {
            window->findChild<QAction*>(QStringLiteral("Save1"))->trigger();
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

void drive()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, step);
    timer->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)
