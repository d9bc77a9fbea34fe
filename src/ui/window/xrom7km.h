#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QMainWindow>
#include <QMessageBox>

#include "configuration.h"
#include "switchbank.h"
#include "tripreset.h"

class BindingTable;
class Desktop;
class QAbstractButton;
class QComboBox;
class QLabel;
class SwitchNames;
class SwitchPicture;
class TAboutBox;
struct SettingsFileState;

namespace Ui {
class TMainFormFrame;
}

// The settings files the Open and Save As dialogs offer, in their order.
const QStringList& settingsFileFilters();

// The main window. Its handlers are private slots wired to the menu and the
// controls in the constructor; the program reaches it only to open the file
// named on the command line. The settings-page bindings live in bindings.*,
// the dialogs and the help viewer behind the Desktop seam. Tests drive it
// through its controls and read its state through TMainFormTestAccess
// (tests/ui/formaccess.h).
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(Desktop& desktop, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The about box that About shows; without one it makes its own.
    void setAboutBox(TAboutBox* aboutBox);

    // Open without the prompt and the dialog: read `path` with its messages,
    // encode, take the snapshot, redraw, set the title. File/Open after its
    // dialog, and a file named on the command line.
    void openFile(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    // The menu commands.
    void New1Click();
    void Open1Click();
    void Exit1Click();
    void About1Click();
    void Contents1Click();
    void UsingHelp1Click();
    void Print1Click();
    // The sheet as Print would print it on the chosen printer; printing from
    // the preview runs Print1Click.
    void printPreview1Click();

    // The settings pages.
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
    // Ctrl+V on the picture with switch words on the clipboard: the banks
    // become the pasted ones, then as followSwitches.
    void pasteSwitches(const SwitchBank& pasted);

private:
    friend class TMainFormTestAccess;

    // File/Save asks for a name only while the settings have none; File/Save
    // As always does.
    enum class SaveMode { Save, SaveAs };
    // True when the settings were stored (the save dialog was not cancelled
    // and the write succeeded).
    bool save(SaveMode mode);

    // Start-up and File/New.
    void FormCreate();
    // A settings file dropped on the window: File/Open with that name.
    void openDroppedFile(const QString& path);

    void VarToObj();
    void ObjToVar();
    // The settings file named by FileName, with their messages. True when
    // the settings were stored or read. A Save over a file that another
    // program changed, replaced or removed after this window read or saved
    // it first asks whether to overwrite that.
    bool WriteFile();
    bool ReadFile();
    // The switch bank: encode the record into Switches; decode Switches into
    // the record and the pages; draw the banks.
    void SetSwitches();
    void ReadSwitches();
    void Paint();

    // The settings an alarm's labels are computed from, in the order of the
    // inputs, and its three labels: over, under, unbalance, with their texts
    // (kept here too, as the labels exist only once their page is built).
    struct AlarmPage {
        std::array<SettingId, 6> settings{};
        std::array<QLabel*, 3> labels{};
        // What each label is heard as ("Alarm1 overvoltage").
        std::array<QString, 3> readoutNames;
        std::array<QString, 3> texts;
    };
    static TripResetLabels shownLabels(const AlarmPage& page);

    void wire();
    // The notebook's pages: the first is built with the window, each other
    // one when it is first shown (or when something needs all the pages'
    // controls). Building one binds its controls, gives it its habits and
    // wires it, so that a page built late works as one built at once. The
    // alarm pages are built together, and also for a user's change that
    // their voltages follow: their readouts are heard on whatever page.
    void addPages();
    void buildPage(int index);
    void buildOnePage(int index);
    void buildAlarmPages();
    void buildEveryPage();
    const SwitchNames& switchNames();
    void removeMaximizeButton();
    // The save prompt; true when the command goes on (No, or Yes and stored).
    bool saveFirst(const QString& question);
    bool refreshAlarm(AlarmPage& page);
    QString printJobName() const;
    // Takes the pages into the record and the picture, then lays out the sheet.
    std::vector<std::string> currentSheet();
    void setTitle(const QString& name);
    void showFocusRing();
    QMessageBox::StandardButton tell(const QString& text, QMessageBox::Icon kind, QMessageBox::StandardButtons buttons);

    std::unique_ptr<Ui::TMainFormFrame> ui;
    Desktop& desktop_;
    std::vector<QWidget*> pages_;
    std::vector<bool> built_;
    std::unique_ptr<QObject> pageWatch_; // builds a page at its first showing
    SwitchPicture* picture_ = nullptr;
    std::unique_ptr<SwitchNames> switchNames_;
    TAboutBox* aboutBox_ = nullptr;
    std::unique_ptr<BindingTable> bindings_;
    std::array<AlarmPage, 2> alarms_; // Alarm1, Alarm2
    bool exitAnswered_ = false;
    // While the program itself sets the pages (New, Open), the voltages
    // change unannounced.
    bool quietReadouts_ = false;

    Configuration Config;
    QString FileName;
    // The file FileName names as this window last read or saved it; none
    // for a new name. A Save checks against it (see WriteFile).
    std::unique_ptr<SettingsFileState> fileState_;
    bool fileStateSaved_ = false; // taken by a save, not by Open
    SwitchBank Switches{};
    SwitchBank ShownSwitches{};
};
