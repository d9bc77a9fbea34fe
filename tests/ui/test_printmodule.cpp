#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

#include "qtdesktop.h"
#include "xrom7km.h"

namespace {

const QString kToFile = QStringLiteral("Print to File (PDF)");

// Answers every message box that comes up with its first button, writing
// down what each said.
class BoxAnswerer : public QObject {
public:
    QStringList said;

    BoxAnswerer()
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->buttons().isEmpty())
                return;
            said << box->text();
            box->buttons().first()->click();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

void touch(const QString& path)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

// The print side comes from the print module, which the desktop opens on
// the first print: one printer and one dialog for the run, and a module
// that cannot be opened is said so, printing nothing.
class TestPrintModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The test runs from the build tree's bin, as the program does.
    void foundBesideTheProgram() { QCOMPARE(QtDesktop::printModulePath(), QStringLiteral(OM7_PRINT_MODULE)); }

    // Only the program's own folder decides: the installed place first, a
    // build tree's lib next; never the current folder.
    void pathFromTheProgramsFolder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString bin = root.filePath(QStringLiteral("bin"));
        const QString installed = QtDesktop::printModulePath(bin);
        QVERIFY2(installed.startsWith(root.path() + u'/') && !installed.startsWith(bin + u'/'), qPrintable(installed));
        QVERIFY(QFileInfo(installed).isAbsolute());
        const QString built = root.filePath(QStringLiteral("lib/xrom7k-print.so"));
        touch(bin + QStringLiteral("/xrom7k-print.so"));
        const QString here = QDir::currentPath();
        QVERIFY(QDir::setCurrent(bin));
        const QString none = QtDesktop::printModulePath(bin);
        touch(built);
        const QString inBuildTree = QtDesktop::printModulePath(bin);
        touch(installed);
        const QString both = QtDesktop::printModulePath(bin);
        QVERIFY(QDir::setCurrent(here));
        QCOMPARE(none, installed);
        QCOMPARE(inBuildTree, built);
        QCOMPARE(both, installed);
        // No folder of its own (no /proc): nowhere, not the current folder.
        QCOMPARE(QtDesktop::printModulePath(QString()), QString());
        QCOMPARE(QtDesktop::printModulePath(QStringLiteral("bin")), QString());
    }

    // One dialog and one printer for the run: the destination chosen, a
    // file here, is where the next Print opens, under the job's new name.
    void oneDialogAndPrinterForTheRun()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pdf = dir.filePath(QStringLiteral("kept.pdf"));
        QWidget window;
        QtDesktop desktop;
        QVERIFY(!desktop.printerSink());
        QList<QPrintDialog*> shown;
        QStringList seen;
        auto choose = [&](const QString& docName, bool accept, bool toFile) {
            QTimer::singleShot(0, this, [&, accept, toFile] {
                auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                shown << dialog;
                if (!dialog)
                    return;
                QPrinter* printer = dialog->printer();
                seen << printer->docName() + QStringLiteral(": ") + printer->outputFileName();
                if (toFile) {
                    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
                    printers->setCurrentIndex(printers->findText(kToFile));
                    dialog->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
                }
                accept ? dialog->accept() : dialog->reject();
            });
            return desktop.choosePrinter(&window, docName);
        };
        QVERIFY(choose(QStringLiteral("first"), true, true));
        QVERIFY(!choose(QStringLiteral("second"), false, false));
        QVERIFY(choose(QStringLiteral("third"), true, false));
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown.first());
        QCOMPARE(shown.count(shown.first()), 3);
        QCOMPARE(window.findChildren<QPrintDialog*>().size(), 1);
        QCOMPARE(seen, (QStringList{QStringLiteral("first: "), QStringLiteral("second: ") + pdf,
                                    QStringLiteral("third: ") + pdf}));
        QVERIFY(desktop.printerSink());
    }

    // A dialog without a window to own it is not kept.
    void noWindowNoDialogKept()
    {
        QtDesktop desktop;
        QTimer::singleShot(0, this, [] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        QVERIFY(!desktop.choosePrinter(nullptr, QStringLiteral("XR OM7000 switch settings - UNTITLED.OM7")));
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QPrintDialog*>(w));
    }

    // Print and Print Preview with a module that cannot be opened: the
    // reason, then Print's own abort; the window goes on as before.
    void moduleThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << QStringLiteral("missing/xrom7k-print.so")
                                 << QStringLiteral(
                                        "its module could not be opened (%1: cannot open shared object file: "
                                        "No such file or directory).");
        QTest::newRow("not a library") << QStringLiteral("text.so")
                                       << QStringLiteral("its module could not be opened (%1: file too short).");
        QTest::newRow("another library") << QStringLiteral("Qt")
                                         << QStringLiteral("%1 is not a print module of this program.");
        QTest::newRow("no place of its own")
            << QString() << QStringLiteral("its module is looked for beside the program, whose folder is not known.");
    }

    void moduleThatCannotBeOpened()
    {
        QFETCH(QString, module);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = module.isEmpty() ? QString() : dir.filePath(module);
        if (module == QLatin1String("Qt"))
            path = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
        if (module == QLatin1String("text.so"))
            touch(path);
        const QString reason = QStringLiteral("Printing is not available: ") + said.arg(path);

        QtDesktop desktop(path);
        TMainForm form(desktop);
        form.show();
        BoxAnswerer boxes;
        form.findChild<QAction*>(QStringLiteral("Print1"))->trigger();
        form.findChild<QAction*>(QStringLiteral("PrintPreview1"))->trigger();
        QCOMPARE(boxes.said, (QStringList{reason, QStringLiteral("Switch settings printout aborted."), reason}));
        QVERIFY(!desktop.printerSink());
        QVERIFY(form.isVisible());
        QCOMPARE(form.windowTitle(), QStringLiteral("XR OM7000 Configuration Utility - UNTITLED.OM7"));
    }
};

QTEST_MAIN(TestPrintModule)
#include "test_printmodule.moc"
