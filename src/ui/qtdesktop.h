#pragma once

#include <QPointer>

#include "desktop.h"
#include "helpviewer.h"

class QFileDialog;
class QPrintDialog;

// The desktop as Qt offers it: QMessageBox, QFileDialog, QPrintDialog and our
// own help viewer, which lives as long as the window that first asked for it.
class QtDesktop : public Desktop {
public:
    QMessageBox::StandardButton Message(QWidget* parent, const QString& text, QMessageBox::Icon kind,
                                        QMessageBox::StandardButtons buttons) override;
    std::optional<QString> OpenFileName(QWidget* parent, const QStringList& nameFilters,
                                        const QString& defaultSuffix) override;
    std::optional<QString> SaveFileName(QWidget* parent, const QStringList& nameFilters,
                                        const QString& defaultSuffix) override;
    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
    bool PreviewSheet(QWidget* parent, QPrinter& printer, const std::vector<std::string>& lines) override;
    std::unique_ptr<LineSink> PrinterSinkFor(QPrinter& printer) override;
    bool HelpContents(QWidget* parent, const QString& helpFile) override;
    bool HelpJumpId(QWidget* parent, const QString& helpFile, const QString& context) override;
    void HelpOnHelp(QWidget* parent) override;

    // The settings-file dialog as both commands show it: Qt's own dialog, so
    // that "*.OM7" also lists "site.om7" whatever the platform's dialog does.
    static void ConfigureFileDialog(QFileDialog& dialog, bool forSaving, const QStringList& nameFilters,
                                    const QString& defaultSuffix);

    // A bare help file name is looked up next to the executable, then in the
    // installed share/xrom7k folder; a file found in neither is named as the
    // one beside the executable.
    static QString HelpFilePath(const QString& helpFile);
    static QString HelpFilePath(const QString& helpFile, const QString& programFolder);

    HelpViewer* helpViewer() const { return viewer_; }

private:
    std::optional<QString> RunFileDialog(QWidget* parent, bool forSaving, const QStringList& nameFilters,
                                         const QString& defaultSuffix);
    HelpViewer& Viewer(QWidget* parent);

    QPointer<HelpViewer> viewer_;
    // One print dialog per window and printer, kept for the run: a new one
    // searches the icon theme again for every icon it shows.
    QPointer<QPrintDialog> printDialog_;
    QString lastDirectory_;
};
