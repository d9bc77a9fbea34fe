#pragma once

#include <functional>
#include <memory>

#include <QFileInfo>
#include <QList>
#include <QPrinter>
#include <QStringList>

#include "desktop.h"

// A desktop that answers from queues and writes down every request as one
// readable line, so a test can compare a whole conversation at once:
//   "warning [Yes No Cancel] Save configuration? -> Yes"
//   "save dialog -> /tmp/x/new.om7"
//   "information [OK] Configuration saved to /tmp/x/new.om7"
// A box with one button needs no answer; a request with no answer queued
// is logged as UNANSWERED and cancelled.
// Printing goes to a scripted sink: the lines it took are in `printed`, its
// steps in `sinkLog` ("open", "close", "line 7 failed", ...). Each sink takes
// the next entry of `sinkFailures` ("open", "line N" counted from 1, "close";
// none queued: it works). `makeSink` replaces it, e.g. by a real one. One
// printer for the run, made on the first print, as the program's print side
// has it; it carries the job's name.
class ScriptedDesktop : public Desktop {
public:
    QList<QMessageBox::StandardButton> buttons;
    QList<std::optional<QString>> openNames;
    QList<std::optional<QString>> saveNames;
    QList<bool> printerChoices;
    // For each print preview: whether the user prints from it.
    QList<bool> previewAnswers;
    // The lines of the last preview.
    QStringList previewed;
    bool helpAccepts = true;
    // Runs on the printer when the print dialog is confirmed.
    std::function<void(QPrinter&)> onPrinterChosen;
    QStringList sinkFailures;
    std::function<std::unique_ptr<LineSink>(QPrinter&)> makeSink;

    QStringList log;
    QStringList printed;
    QStringList sinkLog;
    int sinksMade = 0;
    QStringList lastFilters;
    QString lastSuffix;

    static QString kindName(QMessageBox::Icon kind)
    {
        switch (kind) {
        case QMessageBox::Warning:
            return QStringLiteral("warning");
        case QMessageBox::Critical:
            return QStringLiteral("error");
        case QMessageBox::Information:
            return QStringLiteral("information");
        case QMessageBox::Question:
            return QStringLiteral("question");
        default:
            return QStringLiteral("plain");
        }
    }

    static QString buttonName(QMessageBox::StandardButton b)
    {
        switch (b) {
        case QMessageBox::Yes:
            return QStringLiteral("Yes");
        case QMessageBox::No:
            return QStringLiteral("No");
        case QMessageBox::Ok:
            return QStringLiteral("OK");
        case QMessageBox::Cancel:
            return QStringLiteral("Cancel");
        default:
            return QStringLiteral("button %1").arg(int(b));
        }
    }

    QMessageBox::StandardButton message(QWidget*, const QString& text, QMessageBox::Icon kind,
                                        QMessageBox::StandardButtons set) override
    {
        QStringList names;
        QList<QMessageBox::StandardButton> offered;
        for (QMessageBox::StandardButton b :
             {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel}) {
            if (set & b) {
                names << buttonName(b);
                offered << b;
            }
        }
        QString line = kindName(kind) + QStringLiteral(" [") + names.join(u' ') + QStringLiteral("] ") + text;
        if (offered.size() == 1) {
            log << line;
            return offered.first();
        }
        if (buttons.isEmpty()) {
            log << line + QStringLiteral(" -> UNANSWERED");
            return QMessageBox::Cancel;
        }
        const QMessageBox::StandardButton answer = buttons.takeFirst();
        log << line + QStringLiteral(" -> ") + buttonName(answer);
        return answer;
    }

    std::optional<QString> dialog(const char* what, QList<std::optional<QString>>& queue, const QStringList& filters,
                                  const QString& suffix)
    {
        lastFilters = filters;
        lastSuffix = suffix;
        const QString prefix = QString::fromLatin1(what) + QStringLiteral(" dialog -> ");
        if (queue.isEmpty()) {
            log << prefix + QStringLiteral("UNANSWERED");
            return std::nullopt;
        }
        const std::optional<QString> answer = queue.takeFirst();
        log << prefix + (answer ? *answer : QStringLiteral("cancelled"));
        return answer;
    }

    std::optional<QString> openFileName(QWidget*, const QStringList& filters, const QString& suffix) override
    {
        return dialog("open", openNames, filters, suffix);
    }

    std::optional<QString> saveFileName(QWidget*, const QStringList& filters, const QString& suffix) override
    {
        return dialog("save", saveNames, filters, suffix);
    }

    // The printer of the run, made on first use.
    QPrinter& printer()
    {
        if (!printer_)
            printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        return *printer_;
    }

    bool choosePrinter(QWidget*, const QString& docName) override
    {
        QPrinter& printer = this->printer();
        printer.setDocName(docName);
        const bool chosen = !printerChoices.isEmpty() && printerChoices.takeFirst();
        log << QStringLiteral("print dialog -> ") + (chosen ? QStringLiteral("printer") : QStringLiteral("cancelled"));
        if (chosen && onPrinterChosen)
            onPrinterChosen(printer);
        return chosen;
    }

    bool previewSheet(QWidget*, const QString& docName, const std::vector<std::string>& lines) override
    {
        printer().setDocName(docName);
        previewed.clear();
        for (const std::string& line : lines)
            previewed << QString::fromStdString(line);
        const bool print = !previewAnswers.isEmpty() && previewAnswers.takeFirst();
        log << QStringLiteral("print preview -> ") + (print ? QStringLiteral("print") : QStringLiteral("closed"));
        return print;
    }

    class ScriptedSink : public LineSink {
    public:
        ScriptedSink(ScriptedDesktop& desktop, QString failAt) : desktop_(desktop), failAt_(std::move(failAt)) {}

        bool open() override { return step(QStringLiteral("open")); }
        bool writeLine(const std::string& line) override
        {
            if (!opened_)
                return step(QStringLiteral("line outside a job"));
            ++written_;
            const QString step = QStringLiteral("line %1").arg(written_);
            if (failAt_ == step) {
                desktop_.sinkLog << step + QStringLiteral(" failed");
                return false;
            }
            desktop_.printed << QString::fromStdString(line);
            return true;
        }
        bool close() override { return step(QStringLiteral("close")); }

    private:
        bool step(const QString& step)
        {
            const bool fails = failAt_ == step;
            desktop_.sinkLog << step + (fails ? QStringLiteral(" failed") : QString());
            if (step == QStringLiteral("open"))
                opened_ = !fails;
            return !fails && opened_;
        }

        ScriptedDesktop& desktop_;
        QString failAt_;
        int written_ = 0;
        bool opened_ = false;
    };

    std::unique_ptr<LineSink> printerSink() override
    {
        ++sinksMade;
        if (makeSink)
            return makeSink(printer());
        return std::make_unique<ScriptedSink>(*this, sinkFailures.isEmpty() ? QString() : sinkFailures.takeFirst());
    }

    bool helpContents(QWidget*, const QString& helpFile) override
    {
        log << QStringLiteral("help contents ") + helpFile +
                   (helpAccepts ? QStringLiteral(" -> shown") : QStringLiteral(" -> refused"));
        return helpAccepts;
    }

    bool helpJumpId(QWidget*, const QString& helpFile, const QString& context) override
    {
        log << QStringLiteral("help JumpID ") + helpFile + u' ' + context;
        return true;
    }

    void helpOnHelp(QWidget*) override { log << QStringLiteral("help on help"); }

private:
    std::unique_ptr<QPrinter> printer_;
};
