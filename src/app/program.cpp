#include "program.h"

#include <QApplication>
#include <QTimer>

#include "application.h"
#include "commandline.h"
#include "programicon.h"
#include "qtdesktop.h"
#include "xrom7ka.h"
#include "xrom7km.h"

using namespace Qt::Literals::StringLiterals;

int RunProgram(QApplication& app, const QStringList& arguments, const std::function<void(TMainForm&)>& shown)
{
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
    if (shown)
        shown(MainForm);
    QTimer::singleShot(0, &MainForm, [&MainForm, arguments] { ApplyCommandLine(MainForm, arguments); });
    return app.exec();
}
