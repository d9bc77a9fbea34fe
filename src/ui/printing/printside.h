#pragma once

#include <memory>
#include <string>
#include <vector>

#include "linesink.h"

class QAbstractFileIconProvider;
class QString;
class QWidget;

// What the window asks of printing, in its own terms: no printer crosses
// it. The program's print side lives in a module of its own (xrom7k-print),
// which the desktop opens on the first print, so that Qt's print support is
// loaded then and not at every start. The printer chosen lives in the print
// side for the run, so the one chosen stays chosen.
class PrintSide {
public:
    virtual ~PrintSide() = default;

    // Asks the print service whether it answers, the window painting on
    // meanwhile; when it does not, the print dialog and printers made after
    // this offer no queue rather than wait on it. False when the user
    // stopped the wait.
    virtual bool reachPrintService(QWidget* parent) = 0;
    // The print dialog; the job will be called `docName`. False when the
    // user made no choice.
    virtual bool choosePrinter(QWidget* parent, const QString& docName) = 0;
    // The print preview of `lines` as they print on the printer chosen;
    // true when the user asked to print from it (the caller then prints, so
    // every print takes the same path).
    virtual bool previewSheet(QWidget* parent, const QString& docName, const std::vector<std::string>& lines) = 0;
    // Where the lines of a sheet go on the printer chosen; no job is begun
    // until the sink is opened.
    virtual std::unique_ptr<LineSink> printerSink() = 0;
};

// The module's one entry, looked up by this name: a new print side, or null
// when the module was built for another version of the program. Its file
// lists take their icons from `fileIcons`, which outlives the print side.
using MakePrintSide = PrintSide* (*)(const char* version, QAbstractFileIconProvider* fileIcons);
inline constexpr char kMakePrintSideName[] = "om7_makePrintSide";
