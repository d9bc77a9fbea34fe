#pragma once

#include <QPointer>

#include "cupsjob.h"
#include "desktop.h"
#include "helpviewer.h"

class QFileDialog;
class QPrintDialog;

// The desktop as Qt offers it: QMessageBox, QFileDialog, QPrintDialog and our
// own help viewer, which lives as long as the window that first asked for it.
class QtDesktop : public Desktop {
public:
    QMessageBox::StandardButton message(QWidget* parent, const QString& text, QMessageBox::Icon kind,
                                        QMessageBox::StandardButtons buttons) override;
    std::optional<QString> openFileName(QWidget* parent, const QStringList& nameFilters,
                                        const QString& defaultSuffix) override;
    std::optional<QString> saveFileName(QWidget* parent, const QStringList& nameFilters,
                                        const QString& defaultSuffix) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    bool previewSheet(QWidget* parent, QPrinter& printer, const std::vector<std::string>& lines) override;
    std::unique_ptr<LineSink> printerSinkFor(QPrinter& printer) override;
    bool reachPrintService(QWidget* parent) override;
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

private:
    std::optional<QString> runFileDialog(QWidget* parent, bool forSaving, const QStringList& nameFilters,
                                         const QString& defaultSuffix);
    HelpViewer& viewerFor(QWidget* parent);

    QPointer<HelpViewer> viewer_;
    // One print dialog per window and printer, kept for the run: a new one
    // searches the icon theme again for every icon it shows.
    QPointer<QPrintDialog> printDialog_;
    // The queues the print service listed when the dialog was made.
    QStringList dialogQueues_;
    QtPrintRoute route_;
    QString lastDirectory_;
};
