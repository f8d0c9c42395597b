#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The about box: a picture, the program's version and an OK button.
class TfrmAbout : public QDialog
{
public:
    static constexpr const char *Version = "6.74";

    explicit TfrmAbout(QWidget *parent = nullptr);
    ~TfrmAbout() override;

    int ShowModal();

    QLabel *imgLogo = nullptr;
    QLabel *lblVersion = nullptr;
    QPushButton *btnOK = nullptr;
};
