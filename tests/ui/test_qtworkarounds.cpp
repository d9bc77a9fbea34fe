// Each of Qt's unpublished names the program relies on (qtworkarounds.h)
// still exists and still does what the workaround needs, and the fault it
// works around is still there. A failure here after a Qt upgrade names the
// workaround to look at again.
#include <QtTest>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QLineEdit>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeView>

#include "openedfiles.h"

#include "fileicons.h"
#include "qtworkarounds.h"

namespace {

// The print dialog as the program makes it: no page range, selection or
// current page.
void setProgramOptions(QPrintDialog& dialog)
{
    // setOptions replaces the whole set, so the page range, selection and current page options are
    // off simply because they are left out here.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
}

} // namespace

class TestQtWorkarounds : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printDialogPageRange()
    {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        setProgramOptions(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* range = dialog.findChild<QWidget*>(QStringLiteral("gbPrintRange"));
        QVERIFY2(range, "Qt's print dialog has no gbPrintRange any more");
        // The options show once asked for.
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text().startsWith(QStringLiteral("&Options")))
                b->click();
        // isVisibleTo looks at the parents between the group box and the dialog as well, so it is
        // false while a panel around it is folded away. The click on Options therefore has to come
        // before this check.
        QVERIFY2(range->isVisibleTo(&dialog), "Qt hides the page range itself now: hidePageRange can go");
        QtWorkarounds::hidePageRange(dialog);
        QVERIFY(!range->isVisibleTo(&dialog));
        dialog.reject();
    }

    void printDialogPrintToFile()
    {
        QTemporaryDir dir;
        // The folder is new, so no file of this name exists that accept() could ask about
        // overwriting.
        const QString pdf = dir.filePath(QStringLiteral("chosen.pdf"));
        QPrinter printer;
        QPrintDialog dialog(&printer);
        setProgramOptions(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(QtWorkarounds::selectPrintToFile(dialog, pdf),
                 "Qt's print dialog has no \"printers\" list with \"Print to File (PDF)\" or no \"filename\"");
        // The choices made in the dialog reach the printer in accept(), so the checks read the
        // QPrinter and not the dialog's widgets.
        dialog.accept();
        QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(printer.outputFileName(), pdf);
    }

    // Qt's completer of the "Print to File" name guesses the type of each
    // file it lists by reading it (and so hung on /proc/kmsg). The kernel's
    // account of the opens in a folder tells whether anything read a file.
    void printDialogCompleterOpensNoFile()
    {
        // Returns how often the file "notes" was opened while the completer listed its folder. A
        // negative value names the step that failed: -1 the file or the watch, -2 the icon
        // provider, -3 the dialog or its model, -4 a folder that was not listed with exactly one
        // row. Negative values fail both checks below, so a broken set-up cannot pass as "no file
        // opened".
        auto filesOpened = [](bool workaround) {
            QTemporaryDir dir;
            // Without an extension the name tells nothing about the type, which leaves reading the
            // content as the way to guess it.
            QFile notes(dir.filePath(QStringLiteral("notes")));
            if (!notes.open(QIODevice::WriteOnly) || notes.write("a file with no telling name\n") <= 0)
                return -1;
            notes.close();
            // The watch starts after notes is closed, so the test's own open is not counted.
            OpenedFiles watch(dir.path());
            if (!watch.isWatching())
                return -1;
            // Declared before the dialog, and so destroyed after it: the dialog's completer is
            // given a pointer to this object.
            NameIconProvider icons;
            QPrinter printer;
            QPrintDialog dialog(&printer);
            setProgramOptions(dialog);
            if (workaround && !QtWorkarounds::setCompleterIconProvider(dialog, &icons))
                return -2;
            dialog.show();
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
            auto* model = dialog.findChild<QFileSystemModel*>();
            if (!QTest::qWaitForWindowExposed(&dialog) || !QtWorkarounds::selectPrintToFile(dialog, {}) || !model)
                return -3;
            name->setFocus();
            // Typed key by key because a completer reacts to the user's edits, not to setText().
            // The closing slash makes it list what is in the folder.
            QTest::keyClicks(name, dir.path() + u'/');
            // QFileSystemModel reads folders in a thread of its own, so the row arrives later: up
            // to 100 rounds of 20 ms, two seconds. The further 50 ms give reads that follow the
            // listing time to happen before the count is taken.
            for (int i = 0; i < 100 && model->rowCount(model->index(dir.path())) < 1; ++i)
                QTest::qWait(20);
            QTest::qWait(50);
            const int opened = static_cast<int>(watch.take().count(QStringLiteral("notes")));
            dialog.reject();
            return model->rowCount(model->index(dir.path())) == 1 ? opened : -4;
        };
        QCOMPARE(filesOpened(true), 0);
        QVERIFY2(filesOpened(false) > 0, "Qt's completer reads no file now: setCompleterIconProvider can go");
    }

    void fileDialogStarDotStar()
    {
        QTemporaryDir dir;
        for (const char* name : {"site.om7", "README"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QStringList filters{QStringLiteral("XR OM7000 (*.OM7)"), QStringLiteral("All Files (*.*)")};
        // Counts the rows listed under "All Files (*.*)", or -1 if the dialog lacks the widgets.
        // The name site.om7 has a dot and README has none, so a literal *.* gives 1 and a filter
        // that means all files gives 2.
        auto listedWithAllFiles = [&](bool workaround) {
            QFileDialog dialog;
            // A native dialog has no Qt child widgets, and the findChild calls below would find
            // nothing.
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setNameFilters(filters);
            if (workaround)
                QtWorkarounds::showAllFilesForStarDotStar(dialog);
            dialog.setDirectory(dir.path());
            dialog.show();
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* model = dialog.findChild<QFileSystemModel*>();
            if (!types || !model)
                return -1;
            types->setCurrentIndex(1);
            // setCurrentIndex() does not emit activated(), which stands for a choice by the user,
            // so the test emits it itself.
            Q_EMIT types->activated(1);
            const QModelIndex root = model->index(dir.path());
            QTest::qWait(0);
            // Stops as soon as both files are listed. The run without the workaround expects one
            // row and so waits the full 50 rounds, one second.
            for (int i = 0; i < 50 && model->rowCount(root) < 2; ++i)
                QTest::qWait(20);
            return model->rowCount(root);
        };
        QCOMPARE(listedWithAllFiles(true), 2);
        QVERIFY2(listedWithAllFiles(false) == 1, "Qt's *.* lists names without a dot now: the workaround can go");
    }

    void fileDialogColumnsFit()
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY2(tree, "Qt's file dialog has no treeView any more");
        // Columns wider than the dialog's own layout leaves room for: the
        // name column alone two thirds of the dialog (but all of them less
        // wide than the screen, which the dialog keeps within).
        tree->header()->resizeSection(0, 2 * dialog.sizeHint().width() / 3);
        QtWorkarounds::fitFileDialogColumns(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const int scrollBar = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
        QVERIFY(tree->header()->length() + scrollBar + 2 * tree->frameWidth() <= tree->width());
        dialog.reject();
    }

    // Qt's own size of the dialog can be larger than the screen (1010 x
    // 1028 for a 16 pt face, scaled 1.5, on 1024 x 768): the dialog is made
    // to fit, its buttons on the screen.
    void fileDialogFitsTheScreen()
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        const QSize screen = dialog.screen()->availableGeometry().size();
        dialog.resize(screen + QSize(200, 300));
        QtWorkarounds::fitFileDialogColumns(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(dialog.width() <= screen.width() && dialog.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));
        dialog.reject();
    }

    void previewPrintAction()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        QPrintPreviewDialog dialog(&printer);
        QAction* print = QtWorkarounds::takePreviewPrintAction(dialog);
        QVERIFY2(print, "no action of Qt's preview is connected to _q_print() any more");
        QCOMPARE(print->text(), QStringLiteral("Print"));
        // Taken: no second one, and triggering it no longer opens Qt's print
        // dialog.
        QVERIFY(!QtWorkarounds::takePreviewPrintAction(dialog));
        dialog.show();
        print->trigger();
        // Qt's own print slot creates its dialog as a child of the preview, so finding no such
        // child shows that the slot did not run.
        QVERIFY(!dialog.findChild<QPrintDialog*>());
        QVERIFY(dialog.isVisible());
        dialog.reject();
    }
};

QTEST_MAIN(TestQtWorkarounds)
#include "test_qtworkarounds.moc"
