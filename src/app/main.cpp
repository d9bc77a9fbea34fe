#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <QTimer>

#include "application.h"
#include "commandline.h"
#include "qtdesktop.h"
#include "xrom7ka.h"
#include "xrom7km.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QIcon ProgramIcon()
{
    QIcon icon;
    QDirIterator it(u":/icons"_s, {u"*.png"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        icon.addFile(it.next());
    return icon;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The program's title goes in the application name: a display name would
    // be appended to every window title.
    QApplication::setApplicationName(u"XR OM7000 Config. Utility"_s);
    QApplication::setDesktopFileName(u"xrom7k"_s);
    QApplication::setWindowIcon(ProgramIcon());
    SetApplicationHelpFile(u"XROM7K.HLP"_s);

    QtDesktop desktop;
    TMainForm MainForm(desktop);
    TAboutBox AboutBox(&MainForm);
    MainForm.SetAboutBox(&AboutBox);

    MainForm.show();
    const QStringList arguments = QApplication::arguments().mid(1);
    QTimer::singleShot(0, &MainForm, [&MainForm, arguments] { ApplyCommandLine(MainForm, arguments); });
    return app.exec();
}
