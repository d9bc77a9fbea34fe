// Window operations, timed on the program's own code paths and checked
// against their budgets: a page change (ObjToVar, SetSwitches, Paint), a
// switch flip (hit test, decode, push to the pages, labels, paint), building
// the sheet, and printing the whole sheet to PDF.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QPrinter>
#include <QTabWidget>
#include <QTemporaryDir>

#include "programlook.h"
#include "desktop.h"
#include "printersink.h"
#include "sheet.h"
#include "xrom7km.h"

namespace {

// Answers every question at once: OK to messages, the PDF printer to Print.
class BenchDesktop : public Desktop {
public:
    explicit BenchDesktop(QString pdf) : pdf_(std::move(pdf)) {}
    QMessageBox::StandardButton message(QWidget*, const QString&, QMessageBox::Icon,
                                        QMessageBox::StandardButtons) override
    {
        return QMessageBox::Ok;
    }
    std::optional<QString> openFileName(QWidget*, const QStringList&, const QString&) override { return {}; }
    std::optional<QString> saveFileName(QWidget*, const QStringList&, const QString&) override { return {}; }
    bool choosePrinter(QWidget*, const QString& docName) override
    {
        // Made on the first print, as the program's print side makes it.
        if (!printer_)
            printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setDocName(docName);
        printer_->setOutputFormat(QPrinter::PdfFormat);
        printer_->setOutputFileName(pdf_);
        return true;
    }
    bool previewSheet(QWidget*, const QString&, const std::vector<std::string>&) override { return false; }
    std::unique_ptr<LineSink> printerSink() override { return std::make_unique<PrinterSink>(*printer_); }
    bool helpContents(QWidget*, const QString&) override { return false; }
    bool helpJumpId(QWidget*, const QString&, const QString&) override { return false; }
    void helpOnHelp(QWidget*) override {}

private:
    QString pdf_;
    std::unique_ptr<QPrinter> printer_;
};

// Median time of one call, in microseconds, over `batches` batches.
double medianMicros(int batches, int perBatch, const std::function<void()>& op)
{
    std::vector<double> samples;
    for (int b = 0; b < batches; ++b) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < perBatch; ++i)
            op();
        const auto end = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(end - start).count() / perBatch);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

bool report(const char* what, double micros, double budgetMicros)
{
    const bool holds = budgetMicros <= 0 || micros <= budgetMicros;
    if (budgetMicros > 0)
        std::printf("  %-44s %10.1f us   (budget %.0f us): %s\n", what, micros, budgetMicros,
                    holds ? "holds" : "MISSED");
    else
        std::printf("  %-44s %10.1f us   (no budget)\n", what, micros);
    return holds;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    BenchDesktop desktop(tmp.filePath(QStringLiteral("sheet.pdf")));
    installProgramLook();
    TMainForm form(desktop);
    form.show();
    QApplication::processEvents();
    QWidget* picture = form.findChild<QWidget*>(QStringLiteral("MainImage"));
    // The page change as the notebook reports it, without showing the page.
    QTabWidget* notebook = form.findChild<QTabWidget*>(QStringLiteral("TabbedNotebook1"));
    QAction* print = form.findChild<QAction*>(QStringLiteral("Print1"));

    bool ok = true;
    ok &= report("page change (ObjToVar, SetSwitches, Paint)",
                 medianMicros(21, 200, [&] { Q_EMIT notebook->currentChanged(notebook->currentIndex()); }), 2000);

    // Switch 2 of position 1 (the line frequency), flipped back and forth.
    ok &= report("switch flip (hit, decode, push, labels, paint)",
                 medianMicros(21, 200,
                              [&] {
                                  // A release at (78, 15), as the window system delivers it.
                                  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(78, 15),
                                                      picture->mapToGlobal(QPointF(78, 15)), Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier);
                                  QApplication::sendEvent(picture, &release);
                              }),
                 2000);

    Configuration config;
    LoadDefaults(config);
    const SwitchBank switches = SetSwitches(config);
    const SheetLabels labels = sheetLabelsFor(config);
    ok &= report("BuildSheet",
                 medianMicros(21, 2000,
                              [&] {
                                  auto lines = BuildSheet(switches, config, labels);
                                  if (lines.size() < 150)
                                      std::abort();
                              }),
                 50);

    ok &= report("File/Print of the whole sheet to PDF", medianMicros(11, 5, [&] { print->trigger(); }), 0);
    return ok ? 0 : 1;
}
