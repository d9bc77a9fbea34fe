// The print module: the window's print side on Qt's print support, opened
// by the desktop on the first print (see printside.h). Only its entry is
// exported; everything it is built from stays inside it.
#include <cstring>

#include <QPrinter>
#include <QString>

#include "printside.h"
#include "qtprinting.h"

namespace {

class ModulePrintSide : public PrintSide {
public:
    explicit ModulePrintSide(QAbstractFileIconProvider* fileIcons) : printing_(fileIcons) {}

    bool reachPrintService(QWidget* parent) override { return printing_.reachPrintService(parent); }

    bool choosePrinter(QWidget* parent, const QString& docName) override
    {
        return printing_.choosePrinter(parent, printerNamed(docName));
    }

    bool previewSheet(QWidget* parent, const QString& docName, const std::vector<std::string>& lines) override
    {
        return printing_.previewSheet(parent, printerNamed(docName), lines);
    }

    std::unique_ptr<LineSink> printerSink() override
    {
        // Only after a dialog: the window prints on the printer chosen.
        if (!printer_)
            return nullptr;
        return printing_.printerSinkFor(*printer_);
    }

private:
    // One printer for the run, made on the first print: its constructor asks
    // the print service for the default printer, which reachPrintService
    // has routed by then.
    QPrinter& printerNamed(const QString& docName)
    {
        if (!printer_)
            printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The queue and the PDF name the job after the settings file.
        printer_->setDocName(docName);
        return *printer_;
    }

    QtPrinting printing_;
    std::unique_ptr<QPrinter> printer_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) PrintSide* om7_makePrintSide(const char* version,
                                                                               QAbstractFileIconProvider* fileIcons)
{
    // The program and its module come from one build; another one's classes
    // may be laid out differently.
    if (!version || std::strcmp(version, OM7_VERSION) != 0)
        return nullptr;
    return new ModulePrintSide(fileIcons);
}

// The desktop calls the entry through this type.
[[maybe_unused]] constexpr MakePrintSide kEntryMatches = &om7_makePrintSide;
