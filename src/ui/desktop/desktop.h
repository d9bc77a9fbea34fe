#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "linesink.h"

class QPrinter;
class QWidget;

// Everything modal or outside the window that the main window asks for. The
// program uses QtDesktop; tests install a scripted one, so every command and
// every answer runs without a person at the screen.
class Desktop {
public:
    virtual ~Desktop() = default;

    // A modal message box; returns the button pressed.
    virtual QMessageBox::StandardButton message(QWidget* parent, const QString& text, QMessageBox::Icon kind,
                                                QMessageBox::StandardButtons buttons) = 0;

    // The file dialogs: the chosen path, or nothing when cancelled. The name
    // filters are offered in order, the first selected; a name typed without
    // an extension gets defaultSuffix.
    virtual std::optional<QString> openFileName(QWidget* parent, const QStringList& nameFilters,
                                                const QString& defaultSuffix) = 0;
    virtual std::optional<QString> saveFileName(QWidget* parent, const QStringList& nameFilters,
                                                const QString& defaultSuffix) = 0;

    // Asks the print service whether it answers, the window painting on
    // meanwhile; when it does not, the print dialog and printers made after
    // this offer no queue rather than wait on it. False when the user
    // stopped the wait.
    virtual bool reachPrintService(QWidget*) { return true; }
    // The print dialog on `printer`; false when the user made no choice.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // The print preview of `lines` as they print on `printer`; true when the
    // user asked to print from it (the caller then prints, so every print
    // takes the same path).
    virtual bool previewSheet(QWidget* parent, QPrinter& printer, const std::vector<std::string>& lines) = 0;
    // Where the lines of a sheet go on `printer` (which outlives the sink); no
    // job is begun until the sink is opened.
    virtual std::unique_ptr<LineSink> printerSinkFor(QPrinter& printer) = 0;

    // The help viewer. HelpContents shows the contents page of helpFile and
    // says whether the viewer could; HelpJumpId moves the file already open to
    // the topic with that context string; HelpOnHelp shows the viewer's own
    // help. A bare file name is looked up where the program keeps its help.
    virtual bool helpContents(QWidget* parent, const QString& helpFile) = 0;
    virtual bool helpJumpId(QWidget* parent, const QString& helpFile, const QString& context) = 0;
    virtual void helpOnHelp(QWidget* parent) = 0;
};
