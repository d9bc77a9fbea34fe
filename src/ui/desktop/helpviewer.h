#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

// The application's help file, set once at program start. Qt's application
// object has no such setting, so it is kept beside it.
void setApplicationHelpFile(const QString& helpFile);
QString applicationHelpFile();

// The program's help viewer: one window over a help file, which is a single
// HTML document whose topics start with <a name="CONTEXT"></a> anchors; the
// top of the document is its contents page. It shows one topic at a time,
// each as a page of its own. Problems (a missing file, an unknown topic) are
// reported in the viewer's own message line.
class HelpViewer : public QWidget {
    Q_OBJECT

public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Opens `path` at its contents page and shows the window. False, with the
    // reason in the message line, when the file cannot be read.
    bool showContents(const QString& path);

    // Moves to the topic `context` (case does not matter) of the file that is
    // open. False, with a message, when there is no file or no such topic.
    bool jumpId(const QString& context);

    // The viewer's own page on how to move through help. The file that was
    // open stays the one Contents goes back to.
    void showHelpOnHelp();

    QString helpFile() const { return helpFile_; }
    QString message() const;
    QTextBrowser* browser() const { return browser_; }

    // The text of the link the keyboard has selected (Tab), if any.
    QString selectedLink() const;

    // Topic names of the help file, in file order: the contents first.
    QStringList contexts() const;

    static QUrl helpOnHelpUrl();

private:
    void present();
    void showMessage(const QString& text);
    void goToContents();
    void announceLink();
    void tell(const QString& what);
    // The page of the help file's topic `index` (0: the contents).
    QUrl topicUrl(int index) const;

    QTextBrowser* browser_;
    QLabel* message_;
    QPushButton* contents_;
    QPushButton* back_;
    QPushButton* forward_;
    QPushButton* helpOnHelp_;
    QString helpFile_;
    bool placed_ = false;
    QString lastLink_;
};
