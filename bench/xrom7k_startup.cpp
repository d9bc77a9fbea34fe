// The program's benchmark build: the real start-up, which quits once the main
// window has been painted. With --census it also prints the kinds and numbers
// of its widgets, for the reference window.
#include <QApplication>

#include "program.h"
#include "shownprobe.h"
#include "xrom7km.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const bool census = arguments.removeAll(QStringLiteral("--census")) > 0;
    std::unique_ptr<ShownProbe> probe;
    return runProgram(app, arguments,
                      [&](TMainForm& window) { probe = std::make_unique<ShownProbe>(&window, census); });
}
