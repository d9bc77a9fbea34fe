#include "xrom7ka.h"

#include <QPixmap>
#include <QStyle>

#include "programlook.h"
#include "rawimage.h"
#include "ui_xrom7ka.h"

using namespace Qt::Literals::StringLiterals;

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    setFont(dialogFont(11, true));
    // Orca reads, when a dialog opens, only its labels of three words or
    // more; "Version 1.03" has two, so screen readers get it in full.
    ui->Version->setAccessibleName(u"Program "_s + ui->Version->text());

    ui->ProgramIcon->setPixmap(QPixmap::fromImage(loadRawImage(u":/xrom7k/icons/xrom7k-32.raw"_s)));
    connect(ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    centreOnScreen(this);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::OKButtonClick()
{
    accept();
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Looking the glyph up in the icon theme is slow, so not at start-up.
    if (ui->OKButton->icon().isNull())
        ui->OKButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    ui->OKButton->setFocus();
}
