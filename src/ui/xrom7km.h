#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QMainWindow>
#include <QMessageBox>
#include <QPoint>

#include "configuration.h"
#include "switchbank.h"
#include "tripreset.h"

class BindingTable;
class Desktop;
class QComboBox;
class QLabel;
class QPrinter;
class TAboutBox;

namespace Ui {
class TMainForm;
}

// The main window. Its public operations are the program's commands and the
// fixed steps they are made of; the settings-page bindings live in
// bindings.*, the dialogs and the help viewer behind the Desktop seam.
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(Desktop& desktop, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The about box that About shows; without one it makes its own.
    void setAboutBox(TAboutBox* aboutBox);

    // Start-up and File/New.
    void FormCreate();

    // The menu commands.
    void New1Click();
    void Open1Click();
    // Save and Save As; Sender tells them apart. True when the settings were
    // stored (the save dialog was not cancelled and the write succeeded).
    bool Save1Click(QObject* Sender);
    void Exit1Click();
    void About1Click();
    void Contents1Click();
    void UsingHelp1Click();
    void Print1Click();
    // The sheet as Print would print it on the chosen printer; printing from
    // the preview runs Print1Click.
    void printPreview1Click();

    // Open without the prompt and the dialog: read `path` with its messages,
    // encode, take the snapshot, redraw, set the title. File/Open after its
    // dialog, and a file named on the command line.
    void openFile(const QString& path);
    // A settings file dropped on the window: File/Open with that name.
    void openDroppedFile(const QString& path);

    // The settings pages.
    void VarToObj();
    void ObjToVar();
    void VerCBClick();
    // Alarm label refreshes. False when a list without a selection stopped
    // the refresh (the error has been shown and no label of that alarm
    // changed); LineACCBChange then skips Alarm1.
    bool LineACCBChange();
    bool OverDetectCBChange();
    bool OverDetectCB1Change();
    void TabbedNotebook1Change();
    // A switch of the picture flipped (a click with any button, Space, the
    // toggle action): flips it in Switches, then as followSwitches.
    void MainImageMouseUp(int position, int switchNumber);
    // After every release on the picture, also one that hit no switch:
    // decode Switches into the record and the pages, refresh the alarm
    // labels, draw the banks.
    void followSwitches();

    // The settings file named by FileName, with their messages. True when
    // the settings were stored or read.
    bool WriteFile();
    bool ReadFile();

    // The switch bank: encode the record into Switches; decode Switches into
    // the record and the pages; draw the banks.
    void SetSwitches();
    void ReadSwitches();
    void Paint();

    const Configuration& config() const { return Config; }
    Configuration& config() { return Config; }
    const QString& fileName() const { return FileName; }
    const SwitchBank& switches() const { return Switches; }
    SwitchBank& switches() { return Switches; }
    const SwitchBank& shownSwitches() const { return ShownSwitches; }
    const BindingTable& bindings() const { return *bindings_; }
    Desktop& desktop() const { return desktop_; }

    static const QStringList& fileFilters();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The drop-downs an alarm's labels are computed from, in the order of
    // the inputs, and its three labels: over, under, unbalance.
    struct AlarmPage {
        std::array<QComboBox*, 6> inputs{};
        std::array<QLabel*, 3> labels{};
    };
    AlarmPage alarmPageFor(int alarm) const;
    static TripResetLabels shownLabels(const AlarmPage& page);

    void wire();
    void removeMaximizeButton();
    // The save prompt; true when the command goes on (No, or Yes and stored).
    bool saveFirst(const QString& question, QObject* sender);
    bool refreshAlarm(const AlarmPage& page);
    void preparePrinter();
    // Takes the pages into the record and the picture, then lays out the sheet.
    std::vector<std::string> currentSheet();
    bool sendToPrinter(const std::vector<std::string>& lines);
    void setTitle(const QString& name);
    QMessageBox::StandardButton tell(const QString& text, QMessageBox::Icon kind, QMessageBox::StandardButtons buttons);

    std::unique_ptr<Ui::TMainForm> ui;
    Desktop& desktop_;
    TAboutBox* aboutBox_ = nullptr;
    std::unique_ptr<BindingTable> bindings_;
    std::array<AlarmPage, 2> alarms_; // Alarm1, Alarm2
    bool exitAnswered_ = false;
    // One printer for the run, so the one chosen stays chosen; made on the
    // first Print.
    std::unique_ptr<QPrinter> printer_;

    Configuration Config;
    QString FileName;
    SwitchBank Switches{};
    SwitchBank ShownSwitches{};
};
