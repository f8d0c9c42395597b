/*
 * Builds a small fixed-size modal dialog whose controls are children of the dialog, so Qt deletes
 * them with it; accepting it through OK ends the modal run.
 */
#include "inspector/AboutForm.h"

#include "inspector/Glyphs.h"
#include "platform/Prompts.h"

#include <QLabel>
#include <QPushButton>

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(298, 120);
    imgLogo = new QLabel(this);
    imgLogo->setPixmap(QPixmap::fromImage(Glyphs::AboutPicture()));
    imgLogo->setGeometry(16, 16, 32, 32);
    lblVersion = new QLabel(this);
    // 64 + 218 = 282 leaves the same 16-pixel margin on the right as the picture has on the left.
    lblVersion->setGeometry(64, 24, 218, 16);
    lblVersion->setText(QStringLiteral("Version %1").arg(QLatin1String(Version)));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(112, 84, 75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

TfrmAbout::~TfrmAbout() = default;

int TfrmAbout::ShowModal()
{
    return CurrentPrompts().ExecDialog(*this);
}
