#include <QtTest>

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

#include "qtdesktop.h"

// The print dialog is made once per window and printer and kept for the run:
// every new one searches the icon theme again for each icon it shows.
class TestPrintDialogKept : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void oneDialogForTheRun()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QWidget window;
        QtDesktop desktop;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("kept.pdf")));
        QList<QPrintDialog*> shown;
        auto choose = [&](bool accept) {
            QTimer::singleShot(0, this, [&, accept] {
                auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                shown << dialog;
                if (dialog)
                    accept ? dialog->accept() : dialog->reject();
            });
            return desktop.choosePrinter(&window, printer);
        };
        QVERIFY(choose(true));
        QVERIFY(!choose(false));
        QVERIFY(choose(true));
        QCOMPARE(shown.size(), 3);
        QVERIFY(shown.first());
        QCOMPARE(shown.count(shown.first()), 3);
        QCOMPARE(window.findChildren<QPrintDialog*>().size(), 1);
        QCOMPARE(printer.outputFileName(), dir.filePath(QStringLiteral("kept.pdf")));
    }

    // A dialog without a window to own it is not kept.
    void noWindowNoDialogKept()
    {
        QtDesktop desktop;
        QPrinter printer;
        QTimer::singleShot(0, this, [] {
            if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        QVERIFY(!desktop.choosePrinter(nullptr, printer));
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QPrintDialog*>(w));
    }
};

QTEST_MAIN(TestPrintDialogKept)
#include "test_printdialogkept.moc"
