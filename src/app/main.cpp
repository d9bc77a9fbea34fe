#include <QApplication>

#include "program.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return RunProgram(app, QApplication::arguments().mid(1));
}
