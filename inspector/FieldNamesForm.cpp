#include "inspector/FieldNamesForm.h"

#include "platform/Prompts.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TfrmFieldNames::TfrmFieldNames(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Fields"));
    setFixedSize(232, 256);
    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(8, 24, 216, 193);
    lblFields = new QLabel(QStringLiteral("Fields:"), this);
    lblFields->setGeometry(8, 8, 216, 14);
    lblFields->setBuddy(ListBox1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(68, 224, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(149, 224, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

TfrmFieldNames::~TfrmFieldNames() = default;

int TfrmFieldNames::ShowModal()
{
    return CurrentPrompts().ExecDialog(*this);
}
