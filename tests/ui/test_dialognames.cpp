// Qt's own dialogs as a screen reader and a keyboard user meet them: every
// field of the file dialogs and of the print preview has a name of its own,
// and the preview's tool bar is reached by Tab.
#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "dialogaccess.h"
#include "dropdownaccessible.h"
#include "previewaccess.h"
#include "qtdesktop.h"
#include "xrom7km.h"

namespace {

// The names a reader hears for the dialog's shown fields; a field with
// none is named "(unnamed <object name>)".
QStringList fieldNames(QWidget& dialog)
{
    QStringList names;
    QList<QWidget*> fields;
    for (QComboBox* list : dialog.findChildren<QComboBox*>())
        fields << list;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        // An editable drop-down's text is the drop-down.
        if (!qobject_cast<QComboBox*>(edit->parentWidget()))
            fields << edit;
    }
    for (QWidget* field : std::as_const(fields)) {
        if (!field->isVisible())
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(field);
        QString name = iface->text(QAccessible::Name);
        if (auto* list = qobject_cast<QComboBox*>(field)) {
            // Readers take a drop-down's name from the caption labelling it,
            // where Qt names it by its value.
            const auto labels = iface->relations(QAccessible::Label);
            if (!labels.isEmpty())
                name = labels.first().first->text(QAccessible::Name);
            else if (name == list->currentText())
                name.clear();
        }
        names << (name.isEmpty()
                      ? QStringLiteral("(unnamed %1 %2)").arg(field->objectName(), iface->text(QAccessible::Name))
                      : name);
    }
    return names;
}

void verifyNamedApart(const QStringList& names)
{
    QVERIFY(!names.isEmpty());
    for (const QString& name : names)
        QVERIFY2(!name.startsWith(u'('), qPrintable(names.join(u" | ")));
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
}

} // namespace

class TestDialogNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installDropDownAccessibility(); }

    void fileDialogFieldsAreNamed_data()
    {
        QTest::addColumn<bool>("forSaving");
        QTest::newRow("Open") << false;
        QTest::newRow("Save As") << true;
    }
    void fileDialogFieldsAreNamed()
    {
        QFETCH(bool, forSaving);
        QFileDialog dialog;
        QtDesktop::configureFileDialog(dialog, forSaving, settingsFileFilters(), QStringLiteral("om7"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList names = fieldNames(dialog);
        verifyNamedApart(names);
        QVERIFY2(names.contains(QStringLiteral("Look in:")) && names.contains(QStringLiteral("Files of type:")),
                 qPrintable(names.join(u" | ")));
        dialog.reject();
    }

    void previewFieldsAreNamedAndItsBarTakesTab()
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        QPrintPreviewDialog dialog(&printer);
        openPreviewToKeyboard(dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QStringList names = fieldNames(dialog);
        verifyNamedApart(names);
        QVERIFY2(names.contains(QStringLiteral("Zoom")) && names.contains(QStringLiteral("Page")),
                 qPrintable(names.join(u" | ")));
        // Tab goes round every button of the bar and its fields.
        QSet<QWidget*> reached;
        for (int i = 0; i < 40; ++i) {
            reached.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (QToolButton* button : dialog.findChild<QToolBar*>()->findChildren<QToolButton*>()) {
            if (button->isVisible() && button->isEnabled() && button->defaultAction())
                QVERIFY2(reached.contains(button), qPrintable(button->text()));
        }
        dialog.reject();
    }
};

QTEST_MAIN(TestDialogNames)
#include "test_dialognames.moc"
