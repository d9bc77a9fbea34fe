#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include "linesink.h"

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

    // Printing, as PrintSide has it (printside.h): the printer chosen stays
    // chosen for the run; the job is called `docName`.
    virtual bool reachPrintService(QWidget*) { return true; }
    virtual bool choosePrinter(QWidget* parent, const QString& docName) = 0;
    virtual bool previewSheet(QWidget* parent, const QString& docName, const std::vector<std::string>& lines) = 0;
    virtual std::unique_ptr<LineSink> printerSink() = 0;

    // The help viewer. HelpContents shows the contents page of helpFile and
    // says whether the viewer could; HelpJumpId moves the file already open to
    // the topic with that context string; HelpOnHelp shows the viewer's own
    // help. A bare file name is looked up where the program keeps its help.
    virtual bool helpContents(QWidget* parent, const QString& helpFile) = 0;
    virtual bool helpJumpId(QWidget* parent, const QString& helpFile, const QString& context) = 0;
    virtual void helpOnHelp(QWidget* parent) = 0;
};
