// The limit the program's start-up is measured against: a bare window of the
// program's size with the same number and kinds of widgets, and no logic.
// Usage: bench_reference_window CENSUS   (CENSUS as printed by the program's
// benchmark build: "size=505x394,QComboBox=22,QRadioButton=52,...")
//        bench_reference_window --one-label CENSUS
//          the floor: one label in a plain window of the census's size
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "shownprobe.h"

namespace {

// The kinds a form is built from; their inner parts (a drop-down's list
// view, scroll bars) come with them, so the census lists those but they are
// not made again here. A picture stands in as a label with an image.
QWidget* make(const QString& kind, QWidget* parent)
{
    if (kind == QLatin1String("QComboBox"))
        return new QComboBox(parent);
    if (kind == QLatin1String("QRadioButton"))
        return new QRadioButton(QStringLiteral("Radio"), parent);
    if (kind == QLatin1String("QCheckBox"))
        return new QCheckBox(QStringLiteral("Check"), parent);
    if (kind == QLatin1String("QGroupBox"))
        return new QGroupBox(QStringLiteral("Group"), parent);
    if (kind == QLatin1String("QPushButton"))
        return new QPushButton(QStringLiteral("Button"), parent);
    if (kind == QLatin1String("QLabel"))
        return new QLabel(QStringLiteral("Label"), parent);
    if (kind == QLatin1String("QWidget"))
        return new QWidget(parent);
    if (kind == QLatin1String("SwitchPicture")) {
        auto* label = new QLabel(parent);
        QImage image(470, 275, QImage::Format_RGB32);
        image.fill(Qt::lightGray);
        label->setPixmap(QPixmap::fromImage(image));
        return label;
    }
    return nullptr;
}

// The window's size from a census, else the form's client area under a menu
// bar of the platform's height.
QSize sizeOf(const QStringList& census)
{
    for (const QString& entry : census) {
        const QStringList kv = entry.split(u'=');
        if (kv.size() == 2 && kv[0] == QLatin1String("size")) {
            const QStringList wh = kv[1].split(u'x');
            if (wh.size() == 2)
                return {wh[0].toInt(), wh[1].toInt()};
        }
    }
    return {};
}

int oneLabel(const QStringList& census)
{
    QWidget window;
    auto* label = new QLabel(QStringLiteral("XR OM7000 Configuration Utility"), &window);
    label->move(8, 8);
    const QSize size = sizeOf(census);
    window.setFixedSize(size.isValid() ? size : QSize(505, 394));
    ShownProbe probe(&window);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const bool floor = arguments.removeAll(QStringLiteral("--one-label")) > 0;
    const QStringList census = arguments.isEmpty() ? QStringList{} : arguments.first().split(u',', Qt::SkipEmptyParts);
    if (floor)
        return oneLabel(census);

    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&New"));
    window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About..."));
    // The program's size as it was shown; without a census, the form's
    // client area under a menu bar (its height known once it has menus).
    QSize size(505, 373 + window.menuBar()->sizeHint().height());
    auto* tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    QList<QWidget*> pages;
    for (int i = 0; i < 6; ++i) {
        auto* page = new QWidget(tabs);
        tabs->addTab(page, QStringLiteral("Page %1").arg(i));
        pages << page;
    }
    int placed = 0;
    for (const QString& entry : census) {
        const QStringList kv = entry.split(u'=');
        if (kv.size() != 2)
            continue;
        if (kv[0] == QLatin1String("size")) {
            const QStringList wh = kv[1].split(u'x');
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(), wh[1].toInt());
            continue;
        }
        // Tabs, pages and the window itself exist already.
        if (kv[0] == QLatin1String("QTabWidget") || kv[0] == QLatin1String("QMainWindow"))
            continue;
        for (int n = 0; n < kv[1].toInt(); ++n) {
            QWidget* w = make(kv[0], pages[placed % pages.size()]);
            if (!w)
                break;
            w->move(8 + (placed % 5) * 90, 8 + (placed / 5 % 12) * 22);
            ++placed;
        }
    }

    window.setFixedSize(size);
    ShownProbe probe(&window);
    window.show();
    return app.exec();
}
