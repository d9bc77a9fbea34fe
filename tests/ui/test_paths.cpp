// What a path can do to the window: a FIFO that would block, a folder whose
// files Qt would read to pick icons, a file name written in HTML.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "openedfiles.h"

#include "commandline.h"
#include "fileicons.h"
#include "helpviewer.h"
#include "qtdesktop.h"
#include "settingsfileqt.h"
#include "windowfixture.h"

namespace {

// Once `patience` has passed, opens the FIFO for writing whenever a reader
// holds it open: that releases a reader stuck in open(), so a regression
// fails the test instead of hanging it. A window that never opened the FIFO
// leaves the writer's open failing, however slow the machine.
class FifoRescue {
public:
    // The thread starts inside the initializer list and at once uses the mutex, the condition
    // variable and the flags, so these have to be constructed before it.
    FifoRescue(const QString& fifo, std::chrono::milliseconds patience)
        : path_(QFile::encodeName(fifo).toStdString()),
          thread_([this, patience] {
              std::unique_lock lock(mutex_);
              // The normal way out: done() was called within the patience, and the FIFO was never
              // touched from this side.
              if (cv_.wait_for(lock, patience, [this] { return done_; }))
                  return;
              // From here on it tries every 20 ms, and done() still ends the wait at once.
              while (!cv_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; })) {
                  // With O_NONBLOCK, opening a FIFO for writing fails immediately with ENXIO while
                  // nobody reads it. Without the flag this thread would itself get stuck in
                  // open(), and done() would wait for it for ever.
                  const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      // Recorded before the descriptor is closed. The close then gives the
                      // released reader an end of file, so it does not go on to wait for data.
                      rescued_ = true;
                      ::close(fd);
                      return;
                  }
              }
          })
    {
    }
    // A failing check can leave the test early, and destroying a std::thread that is still
    // joinable ends the process, so the destructor joins as well.
    ~FifoRescue() { done(); }

    // May be called more than once: the second call finds the thread already joined and does
    // nothing further.
    void done()
    {
        {
            // Setting the flag under the mutex keeps the wake-up from falling between the thread's
            // test of the flag and its wait. The lock ends with this block, because the thread
            // needs the mutex to leave wait_for, and joining while holding it would deadlock.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    // The answer is final only after done(), when the thread has ended.
    bool rescued() const { return rescued_; }

private:
    std::string path_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::atomic<bool> rescued_ = false;
    // Stays the last member: members are built in the order of declaration, and the running thread
    // uses all those above.
    std::thread thread_;
};

// The message box the real desktop shows next: its text, its format and its
// label's format, then closed with its default button.
struct ShownBox {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    // Tells a box that never came from one that came with an empty text.
    bool seen = false;
};

// A modal box runs its own event loop and keeps the caller waiting, so it has to be answered from
// a timer that fires inside that loop. Call this before the action that raises the box, and keep
// `shown` alive until then, since the timer holds a reference to it.
void catchNextBox(ShownBox& shown)
{
    QTimer::singleShot(10, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No message box is up yet, so look again in another 10 ms.
        if (!box) {
            catchNextBox(shown);
            return;
        }
        shown.seen = true;
        shown.text = box->text();
        shown.format = box->textFormat();
        // Looks up the label by the name Qt gives it inside the box. If it were not found, the
        // format would stay AutoText and the comparison with PlainText would fail.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            shown.labelFormat = label->textFormat();
        box->done(QMessageBox::Ok);
    });
}

} // namespace

// Feeds awkward paths to the window and checks both the message shown and what is left on disk.
// The fixture is a member here; init and cleanup give each data row its own window, scripted
// desktop and folder. Tests of Qt's real boxes and dialogs create a QtDesktop, a form or a dialog
// of their own next to it.
class TestPaths : public QObject {
    Q_OBJECT

    WindowFixture w;

private Q_SLOTS:
    void init() { QVERIFY(w.startWindow()); }
    void cleanup() { w.stopWindow(); }

    void fifoIsRefusedAtOnce_data()
    {
        QTest::addColumn<bool>("fromCommandLine");
        QTest::newRow("the program's argument") << true;
        QTest::newRow("File/Open") << false;
    }

    // Takes the same FIFO in by the command line and by File/Open; both must end in the same read
    // error with the window still up.
    void fifoIsRefusedAtOnce()
    {
        QFETCH(bool, fromCommandLine);
        const QString fifo = w.dir->filePath(QStringLiteral("pipe.om7"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        {
            // Allows the window one second to refuse the FIFO before the helper starts to look for
            // a blocked reader.
            FifoRescue rescue(fifo, std::chrono::seconds(1));
            if (fromCommandLine) {
                applyCommandLine(*w.form, parseCommandLine({fifo}));
            } else {
                w.desktop->buttons = {QMessageBox::No};
                // The scripted answers have to be in place before trigger(), because the whole
                // command runs inside that call.
                w.desktop->openNames = {fifo};
                w.form->findChild<QAction*>(QStringLiteral("Open1"))->trigger();
            }
            // Joins the helper thread first, so the verdict on the next line can no longer change.
            rescue.done();
            QVERIFY2(!rescue.rescued(), "opening the FIFO blocked the window");
        }
        QCOMPARE(w.desktop->log.last(), QStringLiteral("error [Cancel] Error - could not read from ") + fifo);
        QVERIFY(w.form->isVisible());
    }

    // Save As onto what is not a regular file: the write error box, and the
    // node is left as it was.
    void saveAsRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("device node") << "device";
        QTest::newRow("folder") << "folder";
    }

    void saveAsRefusesWhatIsNoFile()
    {
        QFETCH(QString, kind);
        const QString path = w.dir->filePath(QStringLiteral("target.om7"));
        const QByteArray native = QFile::encodeName(path);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            // Creating a device node is a privileged call, so without root this row is skipped and
            // not failed.
            if (::geteuid() != 0)
                QSKIP("making a device node (a private null device) needs root");
            QCOMPARE(::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        } else {
            QVERIFY(QDir(w.dir->path()).mkdir(QStringLiteral("target.om7")));
        }
        struct stat before {};
        // lstat describes the node itself and would not follow a link put in its place.
        QCOMPARE(::lstat(native.constData(), &before), 0);
        // A save that waited on the FIFO would hang here; the test's time
        // limit ends it.
        w.desktop->saveNames = {path};
        w.form->findChild<QAction*>(QStringLiteral("SaveAs1"))->trigger();
        QCOMPARE(w.desktop->log.last(), QStringLiteral("error [Cancel] Error - could not write to ") + path);
        struct stat after {};
        QCOMPARE(::lstat(native.constData(), &after), 0);
        // st_mode holds the file type along with the permissions, so a FIFO or device replaced by
        // a regular file shows up here; st_rdev adds the device number.
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_rdev, before.st_rdev);
        // System brings FIFOs and device nodes into the listing and Hidden brings in dot files, so
        // a leftover temporary file would appear as a second entry.
        QCOMPARE(QDir(w.dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("target.om7")});
    }

    // The names contain no slash, since that would separate folders; hence tags without a closing
    // half. Read as HTML, the entity row would show <b> instead of what the file is called.
    void namesAreShownLiterally_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a heading and a fake message") << "<h1>HUGE<br>Configuration saved OK.om7";
        QTest::newRow("a live link") << "<a href=http:example.com>click me.om7";
        QTest::newRow("an entity") << "&lt;b&gt;.om7";
    }

    // Opens a valid settings file under each name, so the message that reports success has to
    // quote the path.
    void namesAreShownLiterally()
    {
        QFETCH(QString, name);
        const QString path = w.dir->filePath(name);
        Configuration c;
        LoadDefaults(c);
        QVERIFY(writeSettingsFile(path, c));
        // The real desktop, with Qt's own message box.
        QtDesktop desktop;
        TMainForm form(desktop);
        form.show();
        ShownBox shown;
        // Armed before the file is opened, as the call below does not return until its message box
        // is closed.
        catchNextBox(shown);
        applyCommandLine(form, parseCommandLine({path}));
        QVERIFY(shown.seen);
        QCOMPARE(shown.text, QStringLiteral("Configuration read from ") + path);
        QCOMPARE(shown.format, Qt::PlainText);
        QCOMPARE(shown.labelFormat, Qt::PlainText);
    }

    // The named file does not exist in the fresh folder, so the viewer falls back to its message
    // label, which quotes the path.
    void helpMessageIsPlainText()
    {
        QTemporaryDir dir;
        HelpViewer viewer;
        QVERIFY(!viewer.showContents(dir.filePath(QStringLiteral("<h1>x.HLP"))));
        auto* label = viewer.findChild<QLabel*>(QStringLiteral("HelpMessage"));
        QVERIFY(label);
        QVERIFY(label->text().contains(QStringLiteral("<h1>x.HLP")));
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Listing a folder opens none of its files: inotify sees every open.
    void fileDialogOpensNoFile()
    {
        QTemporaryDir dir;
        const QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
        for (const char* name : {"site.om7", "SITE2.OM2", "report", "notes.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pdf); // content that would tell a type, were it read
        }
        // Starts after the four files were written, so the test's own opens are not counted.
        OpenedFiles watch(dir.path());
        QVERIFY(watch.isWatching());

        QFileDialog dialog;
        QtDesktop::configureFileDialog(dialog, false, settingsFileFilters(), QStringLiteral("om7"));
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setDirectory(dir.path());
        dialog.show();
        auto* model = dialog.findChild<QFileSystemModel*>();
        QVERIFY(model);
        // Replaces the dialog's filters so that all four files are listed, including the two that
        // are not settings files.
        model->setNameFilters({QStringLiteral("*")});
        const QModelIndex root = model->index(dir.path());
        QTRY_COMPARE(model->rowCount(root), 4);
        QHash<QString, QString> types;
        QHash<QString, qint64> icons;
        for (int i = 0; i < 4; ++i) {
            const QString name = model->index(i, 0, root).data().toString();
            // Icons and types come from the gatherer thread: wait for them.
            QTRY_VERIFY(!model->index(i, 2, root).data().toString().isEmpty());
            types[name] = model->index(i, 2, root).data().toString();
            // Icons with the same cache key are the same icon, which allows a comparison without
            // drawing them.
            icons[name] = model->index(i, 0, root).data(Qt::DecorationRole).value<QIcon>().cacheKey();
        }
        // Makes the views draw their rows now, icons included. The short wait that follows gives a
        // late reader time to be noticed before the watch is emptied.
        for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>())
            view->viewport()->repaint();
        QTest::qWait(100);

        QCOMPARE(watch.take(), QStringList());

        // The type is the suffix in capitals followed by "File", and a name without a suffix is
        // plain "File". The contents begin like a PDF, so a type taken from them would differ.
        QCOMPARE(types.value(QStringLiteral("site.om7")), QStringLiteral("OM7 File"));
        QCOMPARE(types.value(QStringLiteral("SITE2.OM2")), QStringLiteral("OM2 File"));
        QCOMPARE(types.value(QStringLiteral("report")), QStringLiteral("File"));
        QCOMPARE(types.value(QStringLiteral("notes.txt")), QStringLiteral("TXT File"));
        QCOMPARE(icons.value(QStringLiteral("site.om7")), icons.value(QStringLiteral("SITE2.OM2")));
        QVERIFY(icons.value(QStringLiteral("site.om7")) != icons.value(QStringLiteral("report")));
        dialog.close();
    }

    // The path need not exist, because the icon follows from the name; its mixed-case suffix
    // checks that case does not matter.
    void settingsIconIsTheProgramsOwn()
    {
        const NameIconProvider provider;
        const QImage shown = provider.icon(QFileInfo(QStringLiteral("/x/SITE.Om7"))).pixmap(16, 16).toImage();
        const QImage own(QStringLiteral(":/xrom7k/icons/hicolor/16x16/mimetypes/application-x-xrom7k-settings.png"));
        // A wrong resource path would give a null image, and this tells that case apart from a
        // wrong icon.
        QVERIFY(!own.isNull());
        // Both go to one pixel format first, because comparing two images takes their formats into
        // account.
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), own.convertToFormat(QImage::Format_ARGB32));
    }
};

QTEST_MAIN(TestPaths)
#include "test_paths.moc"
