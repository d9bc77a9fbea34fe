#pragma once

#include <QPointer>

#include "desktop.h"
#include "helpviewer.h"

class QFileDialog;
class PrintSide;

// The desktop as Qt offers it: QMessageBox, QFileDialog, our own help
// viewer, which lives as long as the window that first asked for it, and
// printing through the print module (printside.h), opened on the first
// print.
class QtDesktop : public Desktop {
public:
    // Prints through the print module of the program's install,
    // printModulePath(), looked up on the first print.
    QtDesktop();
    // Prints through `printModule` (a test's).
    explicit QtDesktop(QString printModule);
    ~QtDesktop() override;

    QMessageBox::StandardButton message(QWidget* parent, const QString& text, QMessageBox::Icon kind,
                                        QMessageBox::StandardButtons buttons) override;
    std::optional<QString> openFileName(QWidget* parent, const QStringList& nameFilters,
                                        const QString& defaultSuffix) override;
    std::optional<QString> saveFileName(QWidget* parent, const QStringList& nameFilters,
                                        const QString& defaultSuffix) override;
    bool reachPrintService(QWidget* parent) override;
    bool choosePrinter(QWidget* parent, const QString& docName) override;
    bool previewSheet(QWidget* parent, const QString& docName, const std::vector<std::string>& lines) override;
    std::unique_ptr<LineSink> printerSink() override;
    bool helpContents(QWidget* parent, const QString& helpFile) override;
    bool helpJumpId(QWidget* parent, const QString& helpFile, const QString& context) override;
    void helpOnHelp(QWidget* parent) override;

    // The settings-file dialog as both commands show it: Qt's own dialog, so
    // that "*.OM7" also lists "site.om7" whatever the platform's dialog does.
    static void configureFileDialog(QFileDialog& dialog, bool forSaving, const QStringList& nameFilters,
                                    const QString& defaultSuffix);

    // A bare help file name is looked up next to the executable, then in the
    // installed share/xrom7k folder; a file found in neither is named as the
    // one beside the executable.
    static QString helpFilePath(const QString& helpFile);
    static QString helpFilePath(const QString& helpFile, const QString& programFolder);

    HelpViewer* helpViewer() const { return viewer_; }

    // The print module, found only by the program's own place, never by the
    // current folder or the environment: in the installed library folder
    // (an absolute path from the program's folder), or in a build tree's
    // lib folder beside its bin. The installed one where neither exists.
    static QString printModulePath();
    static QString printModulePath(const QString& programFolder);

private:
    std::optional<QString> runFileDialog(QWidget* parent, bool forSaving, const QStringList& nameFilters,
                                         const QString& defaultSuffix);
    HelpViewer& viewerFor(QWidget* parent);
    // The print side, the module opened first if need be; null, the reason
    // told, when the module cannot be opened.
    PrintSide* printSide(QWidget* parent);

    QPointer<HelpViewer> viewer_;
    std::optional<QString> printModule_;
    // Kept open for the run: the print side and its sinks run its code.
    void* moduleHandle_ = nullptr;
    std::unique_ptr<PrintSide> printSide_;
    QString lastDirectory_;
};
