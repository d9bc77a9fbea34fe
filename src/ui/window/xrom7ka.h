#pragma once

#include <memory>

#include <QDialog>

namespace Ui {
class TAboutBox;
}

// The about box: created hidden at start-up, shown modally by Help/About.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    void OKButtonClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};
