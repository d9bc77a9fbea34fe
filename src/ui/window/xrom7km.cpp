#include "xrom7km.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLayout>
#include <QPixmap>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QApplication>
#include <QTabBar>

#include <functional>
#include <utility>

#include "announcer.h"
#include "helpviewer.h"
#include "programlook.h"
#include "bindings.h"
#include "pagecontrols.h"
#include "controlhabits.h"
#include "dropdownaccessible.h"
#include "handover.h"
#include "pageaccessible.h"
#include "filedrop.h"
#include "rawimage.h"
#include "switchnames.h"
#include "desktop.h"
#include "filemessages.h"
#include "settingsfileqt.h"
#include "sheet.h"
#include "tripreset.h"
#include "formpages.h"
#include "switchpicture.h"
#include "ui_frame.h"
#include "xrom7ka.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString fromCore(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const QString kUntitled = fromCore(kUntitledName);
const QString kTitle = fromCore(kTitlePrefix);
const QString kDefaultSuffix = u"om7"_s;

// Every text the program shows is a short string.
QString shortText(const QString& text)
{
    return text.left(static_cast<qsizetype>(kLongestMessage));
}

// "Trip: 1000V   Reset:   977V" as heard: "trip 1000 V, reset 977 V".
QString spokenVoltages(const QString& shown)
{
    static const QRegularExpression voltages(u"^Trip:\\s*(\\S+)V\\s+Reset:\\s*(\\S+)V$"_s);
    const QRegularExpressionMatch match = voltages.match(shown);
    return match.hasMatch() ? u"trip %1 V, reset %2 V"_s.arg(match.captured(1), match.captured(2)) : shown;
}

// A notebook page whose controls are built just before it is first shown,
// so that they are shown with it.
class NotebookPage : public QWidget {
public:
    NotebookPage(const char* name, std::function<void()> beforeShown) : beforeShown_(std::move(beforeShown))
    {
        setObjectName(QString::fromUtf8(name));
    }

    void setVisible(bool visible) override
    {
        if (visible)
            beforeShown_();
        QWidget::setVisible(visible);
    }

private:
    std::function<void()> beforeShown_;
};

// The alarm pages are built together, Alarm1's first: their readouts are
// heard in the order they were tied, whichever page the user opens first.
bool isAlarmPage(int index)
{
    const std::string_view name = kFormPages[index].name;
    return name == "Alarm1Page" || name == "Alarm2Page";
}

} // namespace

const QStringList& settingsFileFilters()
{
    static const QStringList filters = {u"XR OM7000 (*.OM7)"_s, u"XR OM II (*.OM2)"_s, u"All Files (*.*)"_s};
    return filters;
}

TMainForm::TMainForm(Desktop& desktop, QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TMainFormFrame>()),
      desktop_(desktop)
{
    // Captions and controls of the settings boxes in the small bold face,
    // which the program start has made the application's (installProgramLook),
    // so that every control is made with it: a face set on the window would
    // reach them only as a change, laid out once more (as where Qt draws the
    // title bars: there the face is the main window's class's). The menu,
    // the version box and the tabs then get their own faces.
    installDropDownAccessibility();
    installPageAccessibility();
    handOverFocusFromMenus();
    ui->setupUi(this);
    // Fixed faces, whatever the desktop's font: the boxes are laid out in
    // pixels and would clip a larger face. The tabs get theirs before they
    // are measured, so the bold face waits for a page that shows it.
    menuBar()->setFont(windowFont());
    ui->TabbedNotebook1->tabBar()->setFont(dialogFont(11, false));
    const QList<QAction*> fileItems = ui->File1->actions();
    fileItems.at(4)->setObjectName(u"N2"_s);
    fileItems.at(7)->setObjectName(u"N1"_s);

    ui->Image1->setPixmap(QPixmap::fromImage(loadRawImage(u":/xrom7k/banner.raw"_s)));

    // The client area has a fixed size (the form's); the window follows it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    for (std::size_t a = 0; a < alarms_.size(); ++a)
        alarms_[a].settings = tripResetSettings(static_cast<int>(a));
    bindings_ = std::make_unique<BindingTable>(Config, *this);
    wire();
    applyControlHabits(this);
    addPages();
    acceptFileDrops(this, [this](const QString& path) { openDroppedFile(path); });

    FormCreate();
    centreOnScreen(this);
}

TMainForm::~TMainForm() = default;

void TMainForm::addPages()
{
    QTabWidget* notebook = ui->TabbedNotebook1;
    for (const FormPage& form : kFormPages) {
        const int index = static_cast<int>(pages_.size());
        auto* page = new NotebookPage(form.name, [this, index] { buildPage(index); });
        pages_.push_back(page);
        built_.push_back(false);
        notebook->addTab(page, QString::fromUtf8(form.title));
    }
    notebook->setCurrentIndex(0);
    buildPage(0);
}

void TMainForm::buildPage(int index)
{
    if (isAlarmPage(index))
        buildAlarmPages();
    else
        buildOnePage(index);
}

void TMainForm::buildOnePage(int index)
{
    const auto at = static_cast<std::size_t>(index);
    if (built_[at])
        return;
    built_[at] = true;
    QWidget* page = pages_[at];
    kFormPages[at].build(page);

    if (!picture_) {
        picture_ = page->findChild<SwitchPicture*>(u"MainImage"_s);
        if (picture_) {
            picture_->setDescriber([this](const SwitchBank& switches, int position, int switchNumber) {
                const SwitchNames& names = switchNames();
                return SwitchPicture::SwitchWords{names.name(position, switchNumber),
                                                  names.onMeaning(switches, position, switchNumber)};
            });
            connect(picture_, &SwitchPicture::switchToggled, this, &TMainForm::MainImageMouseUp);
            connect(picture_, &SwitchPicture::releasedOffSwitches, this, &TMainForm::followSwitches);
            connect(picture_, &SwitchPicture::switchesPasted, this, &TMainForm::pasteSwitches);
            connect(picture_, &SwitchPicture::pasteRefused, this, [this](const QString& reason) {
                tell(u"The clipboard holds no switch words: "_s + reason, QMessageBox::Warning, QMessageBox::Ok);
            });
            connect(picture_, &SwitchPicture::switchesCopied, this,
                    [this] { announce(picture_, u"Switch words copied"_s); });
            Paint();
        }
    }
    if (auto* versionBox = page->findChild<QWidget*>(u"GroupBox13"_s))
        versionBox->setFont(windowFont());
    // A reader hears a drop-down's unit with it: "Voltage Transformer
    // Ratio: 1, : 1".
    for (QComboBox* list : page->findChildren<QComboBox*>())
        if (const QString unit = unitBeside(*list); !unit.isEmpty())
            list->setAccessibleDescription(unit);
    applyPageHabits(page);
    // toggled also fires when VarToObj changes the box, as it should; wired
    // before the page shows its values, as at start-up.
    if (auto* version = page->findChild<QAbstractButton*>(u"VerCB"_s))
        connect(version, &QAbstractButton::toggled, this, &TMainForm::VerCBClick);
    const std::vector<QComboBox*> before = [this] {
        std::vector<QComboBox*> lists;
        for (const AlarmPage& alarm : alarms_)
            for (SettingId setting : alarm.settings)
                lists.push_back(bindings_->listFor(setting));
        return lists;
    }();
    bindings_->bindControlsIn(*page);
    // Each trip label reads out the level on its row, and is heard with it
    // as "Alarm1 phase unbalance: trip ...", after the level's caption.
    for (std::size_t a = 0; a < alarms_.size(); ++a) {
        AlarmPage& alarm = alarms_[a];
        const AlarmLabelNames& names = alarmLabelNames()[a];
        const std::array<std::string_view, 3> labelNames{names.over, names.under, names.unbalance};
        for (std::size_t i = 0; i < labelNames.size(); ++i) {
            if (alarm.labels[i])
                continue;
            QLabel* label = page->findChild<QLabel*>(QString::fromUtf8(labelNames[i]));
            if (!label)
                continue;
            alarm.labels[i] = label;
            QComboBox* level = bindings_->listFor(alarm.settings[i + 2]);
            tieReadout(label, level);
            QString kind;
            for (const QLabel* caption : page->findChildren<QLabel*>())
                if (caption->buddy() == level)
                    kind = caption->text().remove(u':').toLower();
            alarm.readoutNames[i] = QString::fromUtf8(alarmName(static_cast<int>(a))) + u' ' + kind;
            if (!alarm.texts[i].isNull()) {
                label->setText(alarm.texts[i]);
                setReadout(label, alarm.readoutNames[i] + u": "_s + spokenVoltages(alarm.texts[i]));
            }
        }
    }
    // Only the user's picks recompute labels: the program's own selections
    // raise currentIndexChanged, never activated. The line voltage and the
    // ratio feed both alarms; the rest of the inputs their own alarm only.
    std::size_t n = 0;
    for (std::size_t a = 0; a < alarms_.size(); ++a)
        for (std::size_t i = 0; i < alarms_[a].settings.size(); ++i, ++n) {
            QComboBox* list = bindings_->listFor(alarms_[a].settings[i]);
            if (!list || before[n])
                continue;
            if (i < 2) {
                if (a == 0)
                    connect(list, &QComboBox::activated, this, &TMainForm::LineACCBChange);
            } else {
                connect(list, &QComboBox::activated, this,
                        a == 0 ? &TMainForm::OverDetectCB1Change : &TMainForm::OverDetectCBChange);
            }
        }
}

void TMainForm::buildAlarmPages()
{
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (isAlarmPage(static_cast<int>(i)))
            buildOnePage(static_cast<int>(i));
}

void TMainForm::buildEveryPage()
{
    for (std::size_t i = 0; i < pages_.size(); ++i)
        buildPage(static_cast<int>(i));
}

const SwitchNames& TMainForm::switchNames()
{
    // The names come from every page's captions.
    if (!switchNames_) {
        buildEveryPage();
        switchNames_ = std::make_unique<SwitchNames>(*this);
    }
    return *switchNames_;
}

void TMainForm::wire()
{
    connect(ui->TabbedNotebook1, &QTabWidget::currentChanged, this, &TMainForm::TabbedNotebook1Change);

    connect(ui->New1, &QAction::triggered, this, &TMainForm::New1Click);
    connect(ui->Open1, &QAction::triggered, this, &TMainForm::Open1Click);
    connect(ui->Save1, &QAction::triggered, this, [this] { save(SaveMode::Save); });
    connect(ui->SaveAs1, &QAction::triggered, this, [this] { save(SaveMode::SaveAs); });
    connect(ui->Print1, &QAction::triggered, this, &TMainForm::Print1Click);
    connect(ui->PrintPreview1, &QAction::triggered, this, &TMainForm::printPreview1Click);
    connect(ui->Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
    connect(ui->Contents1, &QAction::triggered, this, &TMainForm::Contents1Click);
    connect(ui->UsingHelp1, &QAction::triggered, this, &TMainForm::UsingHelp1Click);
    connect(ui->About1, &QAction::triggered, this, &TMainForm::About1Click);
}

void TMainForm::setAboutBox(TAboutBox* aboutBox)
{
    aboutBox_ = aboutBox;
}

void TMainForm::removeMaximizeButton()
{
    const Qt::WindowFlags wanted =
        (windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) &
        ~Qt::WindowMaximizeButtonHint;
    // Changing the flags re-creates a shown window, so only when they differ.
    if (wanted != windowFlags())
        setWindowFlags(wanted);
}

void TMainForm::FormCreate()
{
    removeMaximizeButton();
    LoadDefaults(Config);
    FileName = kUntitled;
    fileState_.reset();
    VarToObj();
    SetSwitches();
    ShownSwitches = Switches;
    Paint();
    setTitle(FileName);
    // The program's own change: the voltages are read on demand, not heard.
    const QScopedValueRollback quiet(quietReadouts_, true);
    OverDetectCBChange();
    OverDetectCB1Change();
}

void TMainForm::setTitle(const QString& name)
{
    setWindowTitle(kTitle + name);
}

QMessageBox::StandardButton TMainForm::tell(const QString& text, QMessageBox::Icon kind,
                                            QMessageBox::StandardButtons buttons)
{
    return desktop_.message(this, shortText(text), kind, buttons);
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Each time the window is active again (at start-up, after a message box
    // or a dialog) the focus is where it was, and framed unless the mouse
    // was used last.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && keyboardLastUsed())
        showFocusRing();
}

void TMainForm::showFocusRing()
{
    // Styles frame the focus only once a key has moved it; the window starts
    // with the focus on the tab row and a keyboard user must see it there.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget* focused = focusWidget())
        focused->update();
}

bool TMainForm::saveFirst(const QString& question)
{
    switch (tell(question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        // A save that was cancelled or failed keeps the settings on screen.
        return save(SaveMode::Save);
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TMainForm::New1Click()
{
    if (saveFirst(fromCore(kSaveQuestion)))
        FormCreate();
}

void TMainForm::Open1Click()
{
    if (!saveFirst(fromCore(kSaveChangesQuestion)))
        return;
    const std::optional<QString> path = desktop_.openFileName(this, settingsFileFilters(), kDefaultSuffix);
    if (path)
        openFile(*path);
}

void TMainForm::openDroppedFile(const QString& path)
{
    if (saveFirst(fromCore(kSaveChangesQuestion)))
        openFile(path);
}

void TMainForm::openFile(const QString& path)
{
    FileName = path;
    // Whatever became of the read, the window then names the file and shows
    // its switches: a label error from a bad index stops nothing here.
    ReadFile();
    SetSwitches();
    ShownSwitches = Switches;
    Paint();
    setTitle(QFileInfo(FileName).fileName());
}

bool TMainForm::save(SaveMode mode)
{
    if (mode == SaveMode::SaveAs || FileName == kUntitled) {
        const std::optional<QString> path = desktop_.saveFileName(this, settingsFileFilters(), kDefaultSuffix);
        if (!path)
            return false;
        FileName = *path;
        // The dialog has asked before replacing a file there.
        fileState_.reset();
        setTitle(QFileInfo(FileName).fileName());
    }
    return WriteFile();
}

QString TMainForm::printJobName() const
{
    // The queue and the PDF name the job after the settings file.
    return u"XR OM7000 switch settings - "_s + QFileInfo(FileName).fileName();
}

void TMainForm::Print1Click()
{
    // Before any printer is made: Qt's asks the service too, and would wait
    // on one that does not answer.
    if (!desktop_.reachPrintService(this)) {
        tell(u"Switch settings printout aborted."_s, QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    if (!desktop_.choosePrinter(this, printJobName())) {
        tell(u"Switch settings printout aborted."_s, QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    // A fresh sink per sheet: a job that a failure left open goes with it,
    // before the user reads the error.
    const std::unique_ptr<LineSink> sink = desktop_.printerSink();
    if (!sink || !writeSheet(*sink, currentSheet())) {
        // Stopped while it went out: the user's own choice, as in the dialog.
        if (sink && sink->stoppedByUser()) {
            tell(u"Switch settings printout aborted."_s, QMessageBox::Information, QMessageBox::Ok);
            return;
        }
        // The error box says that it failed; a silent print service is
        // worth saying too, as the user waited on it.
        if (const std::string note = sink ? sink->failureNote() : std::string(); !note.empty())
            tell(QString::fromStdString(note), QMessageBox::Critical, QMessageBox::Cancel);
        tell(u"Error printing to Windows printer - printout aborted!"_s, QMessageBox::Critical, QMessageBox::Cancel);
        return;
    }
    tell(u"Switch settings printout completed."_s, QMessageBox::Information, QMessageBox::Ok);
}

void TMainForm::printPreview1Click()
{
    if (!desktop_.reachPrintService(this))
        return;
    // Printing from the preview is the Print command itself, with its dialog
    // and its checked outcome.
    if (desktop_.previewSheet(this, printJobName(), currentSheet()))
        Print1Click();
}

std::vector<std::string> TMainForm::currentSheet()
{
    // The sheet shows the pages as they stand, also a choice not yet
    // followed by a change of page.
    ObjToVar();
    SetSwitches();
    Paint();
    return BuildSheet(Switches, Config, {shownLabels(alarms_[0]), shownLabels(alarms_[1])});
}

void TMainForm::Exit1Click()
{
    if (!saveFirst(fromCore(kSaveQuestion)))
        return;
    exitAnswered_ = true;
    close();
    exitAnswered_ = false;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Closing by the title bar asks as Exit does; Exit itself has asked.
    if (!exitAnswered_ && !saveFirst(fromCore(kSaveQuestion))) {
        event->ignore();
        return;
    }
    event->accept();
}

void TMainForm::About1Click()
{
    if (!aboutBox_)
        aboutBox_ = new TAboutBox(this);
    aboutBox_->exec();
}

void TMainForm::Contents1Click()
{
    const QString helpFile = applicationHelpFile();
    if (desktop_.helpContents(this, helpFile))
        desktop_.helpJumpId(this, helpFile, u"toc"_s);
}

void TMainForm::UsingHelp1Click()
{
    // The viewer's own help; the program's help file stays the one Contents opens.
    desktop_.helpOnHelp(this);
}

void TMainForm::VarToObj()
{
    bindings_->VarToObj();
}

void TMainForm::ObjToVar()
{
    bindings_->ObjToVar();
}

void TMainForm::VerCBClick()
{
    const bool on = findChild<QAbstractButton*>(u"VerCB"_s)->isChecked();
    for (const char* units : {"VerKRB", "VerMRB"})
        findChild<QWidget*>(QString::fromLatin1(units))->setEnabled(on);
}

bool TMainForm::refreshAlarm(AlarmPage& page)
{
    // Through the table: a page not yet shown has empty drop-downs.
    const auto text = [this, &page](std::size_t i) { return bindings_->selectedText(page.settings[i]); };
    const TripResetInputs inputs{text(0), text(1), text(2), text(3), text(4), text(5)};
    TripResetLabels labels;
    try {
        labels = formatTripResetLabels(ComputeTripReset(inputs));
    } catch (const NumberFormatError& error) {
        tell(QString::fromStdString(error.what()), QMessageBox::Critical, QMessageBox::Cancel);
        return false;
    }
    const std::array<std::string, 3> texts{labels.over, labels.under, labels.unbalance};
    // A user's pick is heard on whatever page: the alarm pages are built
    // for their readouts to exist.
    if (!quietReadouts_ && !page.labels[0])
        buildAlarmPages();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const QString text = QString::fromStdString(texts[i]);
        QLabel* label = page.labels[i];
        if ((label ? label->text() : page.texts[i]) == text)
            continue;
        page.texts[i] = text;
        if (!label)
            continue;
        label->setText(text);
        setReadout(label, page.readoutNames[i] + u": "_s + spokenVoltages(text));
        // A user who picks a level hears the voltages it gives.
        if (!quietReadouts_)
            announceReadout(label);
    }
    return true;
}

TripResetLabels TMainForm::shownLabels(const AlarmPage& page)
{
    const auto shown = [&page](std::size_t i) {
        return (page.labels[i] ? page.labels[i]->text() : page.texts[i]).toStdString();
    };
    return {shown(0), shown(1), shown(2)};
}

bool TMainForm::OverDetectCBChange()
{
    return refreshAlarm(alarms_[1]);
}

bool TMainForm::OverDetectCB1Change()
{
    return refreshAlarm(alarms_[0]);
}

bool TMainForm::LineACCBChange()
{
    return OverDetectCBChange() && OverDetectCB1Change();
}

void TMainForm::TabbedNotebook1Change()
{
    ObjToVar();
    SetSwitches();
    Paint();
}

bool TMainForm::WriteFile()
{
    const Configuration before = Config;
    ObjToVar();
    SettingsSave saved = saveSettingsFile(FileName, Config, fileState_.get());
    if (saved.change != FileChange::None) {
        // Nothing was written: the other program's file stays unless the
        // user wants these settings in its place.
        const QString question =
            QString::fromStdString(fileChangedQuestion(FileName.toStdString(), saved.change, fileStateSaved_));
        if (tell(question, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
            Config = before;
            return false;
        }
        saved = saveSettingsFile(FileName, Config, nullptr);
    }
    if (!saved.status) {
        // Nothing was stored, so the record keeps what it held.
        Config = before;
        tell(QString::fromStdString(writeErrorMessage(FileName.toStdString())), QMessageBox::Critical,
             QMessageBox::Cancel);
        return false;
    }
    fileState_ = std::make_unique<SettingsFileState>(std::move(saved.state));
    fileStateSaved_ = true;
    tell(QString::fromStdString(savedMessage(FileName.toStdString())), QMessageBox::Information, QMessageBox::Ok);
    return true;
}

bool TMainForm::ReadFile()
{
    auto state = std::make_unique<SettingsFileState>();
    if (!readSettingsFile(FileName, Config, *state)) {
        // A name that held nothing is remembered as such; of anything else
        // nothing is known, and a Save writes as before.
        if (state->present)
            fileState_.reset();
        else
            fileState_ = std::move(state);
        fileStateSaved_ = false;
        tell(QString::fromStdString(readErrorMessage(FileName.toStdString())), QMessageBox::Critical,
             QMessageBox::Cancel);
        return false;
    }
    const std::size_t bytesRead = state->bytes.size();
    fileState_ = std::move(state);
    fileStateSaved_ = false;
    // A file shorter than a settings file is read as far as it goes; the
    // box says so after its usual words (which a long name may cut).
    QString read = shortText(QString::fromStdString(readMessage(FileName.toStdString())));
    if (const std::string note = shortFileNote(bytesRead); !note.empty())
        read += u"\n\n"_s + QString::fromStdString(note);
    desktop_.message(this, read, QMessageBox::Information, QMessageBox::Ok);
    VarToObj();
    const QScopedValueRollback quiet(quietReadouts_, true);
    LineACCBChange();
    return true;
}

void TMainForm::SetSwitches()
{
    Switches = ::SetSwitches(Config);
}

void TMainForm::ReadSwitches()
{
    ::ReadSwitches(Switches, Config);
    VarToObj();
}

void TMainForm::MainImageMouseUp(int position, int switchNumber)
{
    Switches[static_cast<std::size_t>(position)] ^= static_cast<std::uint16_t>(1u << (switchNumber - 1));
    followSwitches();
    // The reader has said the switch's new state; what the setting now is
    // follows: "Frequency Selection: 50 Hertz".
    // Queued, so that it comes after the switch's own state change.
    if (const Setting* owner = switchOwner(position, switchNumber))
        QMetaObject::invokeMethod(
            this,
            [this, text = switchNames().settingName(position, switchNumber) + u": "_s +
                          switchNames().valueText(owner->id, Config)] { announce(picture_, text); },
            Qt::QueuedConnection);
}

void TMainForm::pasteSwitches(const SwitchBank& pasted)
{
    // As if each switch had been flipped to the pasted pattern: the pages
    // follow, and the levers that differ from the snapshot show red.
    Switches = pasted;
    followSwitches();
    announce(picture_, u"Switch words pasted"_s);
}

void TMainForm::followSwitches()
{
    // Also after a release that hit nothing: the pages always show what the
    // switches mean.
    ReadSwitches();
    LineACCBChange();
    Paint();
}

void TMainForm::Paint()
{
    if (picture_)
        picture_->setBanks(Switches, ShownSwitches);
}
