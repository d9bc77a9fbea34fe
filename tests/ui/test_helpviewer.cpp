// The help viewer over the shipped help file, and the real desktop's file
// dialog as both file commands show it.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include "announcer.h"
#include "helpviewer.h"
#include "qtdesktop.h"
#include "xrom7km.h"

// Drives the help viewer with real key presses and direct calls, then reads back its page text,
// source address, title and message to check what a user would see. Most cases open the shipped
// help file in a viewer of their own, so no page or history carries over between them; the rest
// write small files into temporary folders. The topic ids the viewer reports and the links
// gathered from its document are checked against each other, which ties the help text to the code
// that splits it into pages. The file dialog cases configure a dialog through the desktop class
// and then look into Qt's own child widgets and model to see which names it would list or return.
class TestHelpViewer : public QObject {
    Q_OBJECT

private:
    // The macro has to expand to a string literal, since QStringLiteral builds the string at
    // compile time.
    const QString helpFile = QStringLiteral(OM7_HELP_FILE);

    // Gathers link targets in the order they first occur. Qt splits a paragraph into fragments
    // wherever the format changes, so a link with one bold word comes as several fragments with
    // the same target; the contains check lists it once. A named anchor that leads nowhere has an
    // empty href and is skipped.
    static QStringList linksIn(const QTextDocument* doc)
    {
        QStringList links;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isAnchor() && !f.anchorHref().isEmpty() && !links.contains(f.anchorHref()))
                    links << f.anchorHref();
            }
        }
        return links;
    }

private Q_SLOTS:
    void shippedFileOpensAtItsContents()
    {
        HelpViewer viewer;
        // In a window this small a page of any length has to scroll, which gives the scroll bar
        // check below something to catch.
        viewer.resize(400, 300);
        QVERIFY(viewer.showContents(helpFile));
        QVERIFY(viewer.isVisible());
        QCOMPARE(viewer.message(), QString());
        const QStringList contexts = viewer.contexts();
        QVERIFY(!contexts.isEmpty());
        // The contents topic has to come first in the list, not merely be in it.
        QCOMPARE(contexts.first(), QStringLiteral("toc"));
        QCOMPARE(viewer.browser()->verticalScrollBar()->value(), 0);
        // Told apart from the main window by its title.
        QCOMPARE(viewer.windowTitle(), QStringLiteral("XR OM7000 Configuration Utility Help"));
    }

    // Key and modifiers travel as plain ints, so the columns need no enum types; the test casts
    // them back.
    void closesFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }

    void closesFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        HelpViewer viewer;
        QVERIFY(viewer.showContents(helpFile));
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        // The key goes to the text browser and not to the viewer, as it would for a reader:
        // closing has to work while the child holds the focus.
        viewer.browser()->setFocus();
        QTest::keyClick(viewer.browser(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!viewer.isVisible());
    }

    // Tab goes from link to link; the link it selects is the one the viewer
    // announces, and plain selected text is no link.
    void tabReachesLinks()
    {
        HelpViewer viewer;
        QVERIFY(viewer.showContents(helpFile));
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        QStringList heard;
        // The callback writes to heard by reference, so it must be taken out before heard goes out
        // of scope.
        watchAnnouncements([&heard](QWidget*, const QString& message) { heard << message; });
        viewer.browser()->setFocus();
        QTest::keyClick(viewer.browser(), Qt::Key_Tab);
        QCOMPARE(viewer.selectedLink(), QStringLiteral("What the utility does"));
        QTest::keyClick(viewer.browser(), Qt::Key_Tab);
        QCOMPARE(viewer.selectedLink(), QStringLiteral("The main window"));
        watchAnnouncements({});
        // An announcement is the link's text followed by the word "link", one for each Tab press.
        // Moving the selection twice therefore gives exactly two entries, with no repeats.
        QCOMPARE(heard, (QStringList{"What the utility does link", "The main window link"}));
        QTextCursor words(viewer.browser()->document());
        // From the start of the document this selects up to the second word, a selection made by
        // hand instead of by Tab.
        words.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        viewer.browser()->setTextCursor(words);
        QCOMPARE(viewer.selectedLink(), QString());
    }

    void shippedFileLinksReachTopics()
    {
        HelpViewer viewer;
        QVERIFY(viewer.showContents(helpFile));
        const QStringList contexts = viewer.contexts();
        const QStringList links = linksIn(viewer.browser()->document());
        QVERIFY(!links.isEmpty());
        // Checks only links within the file: "#toc" loses its first character and must then match
        // the id "toc". Other targets are passed over.
        for (const QString& link : links) {
            if (!link.startsWith(u'#'))
                continue;
            QVERIFY2(contexts.contains(link.mid(1)), qPrintable(link));
        }
        // removeDuplicates changes the list it works on and returns how many entries it took out,
        // hence the copy. Zero means no id occurs twice, so a jump to an id is never ambiguous.
        QStringList unique = contexts;
        QCOMPARE(unique.removeDuplicates(), 0);
    }

    // The last topic's id is known only once the file is loaded, so the rows hold the markers
    // {last} and {LAST}, which the test fills in.
    void jumpIdMovesToTheTopic_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("toc") << "toc"
                             << "toc";
        QTest::newRow("the last topic") << "{last}"
                                        << "{last}";
        QTest::newRow("case does not matter") << "{LAST}"
                                              << "{last}";
    }

    void jumpIdMovesToTheTopic()
    {
        QFETCH(QString, context);
        QFETCH(QString, anchor);
        HelpViewer viewer;
        viewer.resize(400, 200);
        QVERIFY(viewer.showContents(helpFile));
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        const QString last = viewer.contexts().last();
        // QString's replace is case sensitive by default, so the two markers stay apart: the third
        // row asks for the id in capitals and still expects the anchor as the file spells it.
        context.replace(QStringLiteral("{last}"), last).replace(QStringLiteral("{LAST}"), last.toUpper());
        anchor.replace(QStringLiteral("{last}"), last);
        QVERIFY(viewer.jumpId(context));
        QCOMPARE(viewer.browser()->source().fragment(), anchor);
        QCOMPARE(viewer.message(), QString());
        // The topic alone, from its top: the contents only on their own page.
        QCOMPARE(viewer.browser()->verticalScrollBar()->value(), 0);
        // Compares two truth values: the phrase from the contents must be there for "toc" and must
        // be absent for the last topic. A viewer that scrolled through one long document would
        // fail the second case.
        QCOMPARE(viewer.browser()->toPlainText().contains(QStringLiteral("Getting started")),
                 anchor == QStringLiteral("toc"));
    }

    // One topic at a time, as a page: Tab to a link and Enter shows its
    // topic, titled by its heading; Back returns to the contents.
    void linksOpenOneTopicAtATime()
    {
        HelpViewer viewer;
        QVERIFY(viewer.showContents(helpFile));
        QVERIFY(QTest::qWaitForWindowActive(&viewer));
        // This phrase belongs to the topic opened below. Its absence now and its presence after
        // Enter prove that the page was changed and not just scrolled.
        QVERIFY(!viewer.browser()->toPlainText().contains(QStringLiteral("three-phase power meter")));
        viewer.browser()->setFocus();
        QTest::keyClick(viewer.browser(), Qt::Key_Tab);
        QCOMPARE(viewer.selectedLink(), QStringLiteral("What the utility does"));
        QTest::keyClick(viewer.browser(), Qt::Key_Return);
        const QString shown = viewer.browser()->toPlainText();
        QVERIFY(shown.startsWith(QStringLiteral("What the utility does")));
        QVERIFY(shown.contains(QStringLiteral("three-phase power meter")));
        QVERIFY(!shown.contains(QStringLiteral("Getting started")));
        // A bound on length catches a page that runs on into the following topics; the failure
        // message gives the actual size.
        QVERIFY2(shown.size() < 4000, qPrintable(QString::number(shown.size())));
        QCOMPARE(viewer.windowTitle(), QStringLiteral("What the utility does"));
        QVERIFY(viewer.browser()->isBackwardAvailable());
        QTest::keyClick(viewer.browser(), Qt::Key_B, Qt::AltModifier);
        // Waits for the page to return, so the check does not depend on the key being handled at
        // once.
        QTRY_VERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("Getting started")));
    }

    // Every topic of the shipped file is a page of a readable length, and
    // every link in it leads to a topic.
    void everyTopicIsAPage()
    {
        HelpViewer viewer;
        QVERIFY(viewer.showContents(helpFile));
        const QStringList topics = viewer.contexts();
        // Guards the loop below: with an empty or badly split list it would pass having checked
        // little or nothing.
        QVERIFY(topics.size() > 20);
        for (const QString& topic : topics) {
            QVERIFY(viewer.jumpId(topic));
            const QString shown = viewer.browser()->toPlainText();
            QVERIFY2(!shown.isEmpty() && shown.size() < 6000, qPrintable(topic));
            for (const QString& link : linksIn(viewer.browser()->document())) {
                if (link.startsWith(QStringLiteral("http")))
                    continue;
                // Links may be relative, so each is resolved against the page it stands on before
                // its fragment is taken; "#toc" keeps the page's address and gives "toc". Web
                // links name no topic and are skipped above.
                const QUrl target = viewer.browser()->source().resolved(QUrl(link));
                QVERIFY2(topics.contains(target.fragment()), qPrintable(topic + u' ' + link));
            }
        }
    }

    // The help on help leads to the keyboard and screen reader topic.
    void usingHelpLeadsToTheKeyboardTopic()
    {
        HelpViewer viewer;
        QVERIFY(viewer.showContents(helpFile));
        viewer.showHelpOnHelp();
        QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("Tab")));
        QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("Enter")));
        const QStringList links = linksIn(viewer.browser()->document());
        QVERIFY2(links.contains(QStringLiteral("om7help:keyboard")), qPrintable(links.join(u' ')));
        // Sets the address directly instead of pressing keys. The viewer has to turn its own
        // scheme into the help file's topic, which shows in the fragment and the opening words.
        viewer.browser()->setSource(QUrl(QStringLiteral("om7help:keyboard")));
        QCOMPARE(viewer.browser()->source().fragment(), QStringLiteral("keyboard"));
        QVERIFY(viewer.browser()->toPlainText().startsWith(QStringLiteral("Using the keyboard")));
    }

    void anchorsAnywhereAreTopics()
    {
        // Topic anchors before a heading, a paragraph, a list and a table, and
        // right after a list: each one can be reached.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("T.HLP"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The ids mix upper and lower case, and some anchors are parted from their block by a line
        // break. The two escaped bytes are the UTF-8 form of an accented e, so the text also tests
        // decoding.
        f.write("<html><body><a name=\"toc\"></a><h1>Contents</h1><ul><li>x</li></ul>"
                "<a name=\"Heading\"></a><h2>H</h2><p>one</p>\n"
                "<a name=\"para\"></a>\n<p>Caf\xc3\xa9 two</p>\n"
                "<a name=\"list\"></a><ul><li>three</li></ul>"
                "<a name=\"table\"></a>\n<table><tr><td>four</td></tr></table></body></html>");
        // Closing writes out what QFile still buffers; the viewer opens the file by its path and
        // could otherwise find it empty.
        f.close();
        HelpViewer viewer;
        QVERIFY(viewer.showContents(path));
        // Ids are reported in file order and in the file's own spelling.
        QCOMPARE(viewer.contexts(), (QStringList{"toc", "Heading", "para", "list", "table"}));
        // "heading" finds "Heading", as case is ignored. "para" comes last on purpose: the check
        // after the loop reads the page that the final jump leaves open.
        for (const char* topic : {"heading", "list", "table", "para"})
            QVERIFY2(viewer.jumpId(QString::fromLatin1(topic)), topic);
        // The whole page is the one paragraph, so neither the heading's text before it nor the
        // list after it has leaked in.
        QCOMPARE(viewer.browser()->toPlainText().trimmed(), QStringLiteral("Caf\u00e9 two"));
    }

    void missingTopicIsReported()
    {
        HelpViewer viewer;
        QVERIFY(viewer.showContents(helpFile));
        QVERIFY(!viewer.jumpId(QStringLiteral("no_such_topic")));
        // The message names both the topic asked for and the file searched.
        QVERIFY(viewer.message().contains(QStringLiteral("\"no_such_topic\" does not exist")));
        QVERIFY(viewer.message().contains(QStringLiteral("XROM7K.HLP")));
        // The next good jump clears the message.
        QVERIFY(viewer.jumpId(QStringLiteral("toc")));
        QCOMPARE(viewer.message(), QString());
    }

    void missingFileIsReported()
    {
        HelpViewer viewer;
        QVERIFY(!viewer.showContents(QStringLiteral("/no/such/folder/XROM7K.HLP")));
        // The viewer opens even though the call failed, because its window is where the message is
        // shown.
        QVERIFY(viewer.isVisible());
        QVERIFY(viewer.message().contains(QStringLiteral("Cannot find the help file XROM7K.HLP")));
        // With no file loaded a jump fails for a different reason than an unknown topic, and the
        // message has to say so.
        QVERIFY(!viewer.jumpId(QStringLiteral("toc")));
        QVERIFY(viewer.message().contains(QStringLiteral("No help file is open")));
    }

    void helpOnHelpKeepsTheFile()
    {
        HelpViewer viewer;
        QVERIFY(viewer.showContents(helpFile));
        viewer.showHelpOnHelp();
        QCOMPARE(viewer.browser()->source(), HelpViewer::helpOnHelpUrl());
        QCOMPARE(viewer.browser()->documentTitle(), QStringLiteral("Using Help"));
        QVERIFY(viewer.browser()->toPlainText().contains(QStringLiteral("Back")));
        // The viewer keeps the absolute path while the built-in page is shown; the next jump
        // relies on it.
        QCOMPARE(viewer.helpFile(), QFileInfo(helpFile).absoluteFilePath());
        // A jump goes back into the help file.
        QVERIFY(viewer.jumpId(QStringLiteral("toc")));
        // Query and fragment are removed from the address, so the comparison is about the file
        // alone and not the topic within it.
        QCOMPARE(viewer.browser()->source().adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment),
                 QUrl::fromLocalFile(helpFile));
        // Help on help works with no file open too.
        HelpViewer fresh;
        fresh.showHelpOnHelp();
        QCOMPARE(fresh.browser()->documentTitle(), QStringLiteral("Using Help"));
    }

    void desktopLooksNextToTheProgram()
    {
        // A bare name is looked up relative to the program's folder, while the full path below
        // comes back unchanged.
        QCOMPARE(QtDesktop::helpFilePath(QStringLiteral("XROM7K.HLP")),
                 QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("XROM7K.HLP")));
        QCOMPARE(QtDesktop::helpFilePath(helpFile), helpFile);

        // Installed: bin/xrom7k finds share/xrom7k/XROM7K.HLP; beside it wins.
        QTemporaryDir prefix;
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/xrom7k")));
        const QString bin = prefix.filePath(QStringLiteral("bin"));
        const QString shared = prefix.filePath(QStringLiteral("share/xrom7k/XROM7K.HLP"));
        // Neither place holds the file yet, so the answer is the path beside the program. The
        // copies then go in one at a time: first the shared one is found, then the one beside the
        // program takes over.
        QCOMPARE(QtDesktop::helpFilePath(QStringLiteral("XROM7K.HLP"), bin), bin + QStringLiteral("/XROM7K.HLP"));
        QVERIFY(QFile::copy(helpFile, shared));
        QCOMPARE(QtDesktop::helpFilePath(QStringLiteral("XROM7K.HLP"), bin), shared);
        QVERIFY(QFile::copy(helpFile, bin + QStringLiteral("/XROM7K.HLP")));
        QCOMPARE(QtDesktop::helpFilePath(QStringLiteral("XROM7K.HLP"), bin), bin + QStringLiteral("/XROM7K.HLP"));

        // Contents, then the jump, through the real desktop and its one viewer.
        QWidget owner;
        // Declared after the owner and so destroyed before it, while the owner and any child
        // windows it still has exist.
        QtDesktop desktop;
        QVERIFY(desktop.helpContents(&owner, helpFile));
        QVERIFY(desktop.helpJumpId(&owner, helpFile, QStringLiteral("toc")));
        QVERIFY(desktop.helpViewer());
        QCOMPARE(desktop.helpViewer()->parentWidget(), &owner);
        desktop.helpOnHelp(&owner);
        QCOMPARE(desktop.helpViewer()->browser()->source(), HelpViewer::helpOnHelpUrl());
        // A missing file is reported as a failure by the desktop too, even with a viewer already
        // open from the calls above.
        QVERIFY(!desktop.helpContents(&owner, QStringLiteral("/no/such/XROM7K.HLP")));
    }

    void fileDialogListsLowerCaseNames()
    {
        QTemporaryDir dir;
        for (const char* name : {"site.om7", "SITE2.OM7", "notes.txt", "other.om2"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFileDialog dialog;
        // Passing false asks for an open dialog. The settings are applied to a dialog made here,
        // so they can be read back without running it modally.
        QtDesktop::configureFileDialog(dialog, false, settingsFileFilters(), QStringLiteral("om7"));
        QCOMPARE(dialog.nameFilters(), settingsFileFilters());
        QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("XR OM7000 (*.OM7)"));
        QCOMPARE(dialog.defaultSuffix(), QStringLiteral("om7"));
        // With AnyFile the dialog itself accepts the name of a file that does not exist.
        QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
        dialog.setDirectory(dir.path());
        dialog.show();
        auto* model = dialog.findChild<QFileSystemModel*>();
        QVERIFY(model);
        const QModelIndex root = model->index(dir.path());
        // QFileSystemModel reads folders in the background, so the count is waited for. Of the
        // four files only site.om7 and SITE2.OM7 match *.OM7 once case is ignored.
        QTRY_COMPARE(model->rowCount(root), 2);
        QStringList listed;
        for (int i = 0; i < model->rowCount(root); ++i)
            listed << model->index(i, 0, root).data().toString();
        // The plain sort goes by character code, where capitals come first: "SITE2.OM7" before
        // "site.om7".
        listed.sort();
        QCOMPARE(listed, (QStringList{"SITE2.OM7", "site.om7"}));
        dialog.close();
    }

    // "All Files (*.*)" keeps its text and lists names without a dot too.
    void allFilesMeansEveryFile()
    {
        QTemporaryDir dir;
        for (const char* name : {"site.om7", "README", "notes.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFileDialog dialog;
        QtDesktop::configureFileDialog(dialog, false, settingsFileFilters(), QStringLiteral("om7"));
        dialog.setDirectory(dir.path());
        dialog.show();
        // Qt's own object name for the file type list; the lookup works only while Qt draws the
        // dialog with widgets.
        auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->itemText(2), QStringLiteral("All Files (*.*)"));
        types->setCurrentIndex(2);
        // Setting the index from code does not emit activated, which stands for a user's choice
        // and is what the dialog acts on, so it is sent by hand.
        Q_EMIT types->activated(2);
        auto* model = dialog.findChild<QFileSystemModel*>();
        const QModelIndex root = model->index(dir.path());
        // All three files now show, README among them although it has no dot for "*.*" to match.
        QTRY_COMPARE(model->rowCount(root), 3);
        QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("All Files (*.*)"));
        // Back to the first filter: only the settings file.
        types->setCurrentIndex(0);
        Q_EMIT types->activated(0);
        QTRY_COMPARE(model->rowCount(root), 1);
        dialog.close();
    }

    void saveDialogAddsTheExtension()
    {
        QTemporaryDir dir;
        QFileDialog dialog;
        QtDesktop::configureFileDialog(dialog, true, settingsFileFilters(), QStringLiteral("om7"));
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
        dialog.setDirectory(dir.path());
        dialog.show();
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("SITE1"));
        // accept is protected in QFileDialog, so it is called by name through the meta-object, as
        // if the Save button had been pressed.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "accept"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // "SITE1" gains the suffix as it was passed in, in lower case, while the typed part keeps
        // its capitals. Accepting only returns the name; no file is written.
        QCOMPARE(dialog.selectedFiles(), QStringList{dir.filePath(QStringLiteral("SITE1.om7"))});
    }
};

// Supplies main with a QApplication, which must exist before any widget is made, and runs the
// private slots as tests; those ending in _data supply rows to the test of the same name.
QTEST_MAIN(TestHelpViewer)
#include "test_helpviewer.moc"
