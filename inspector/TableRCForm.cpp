#include "inspector/TableRCForm.h"

#include "platform/DialogFont.h"
#include "platform/Prompts.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

QSpinBox *CountBox(QWidget *parent, int value, const QRect &geometry)
{
    auto *box = new QSpinBox(parent);
    box->setRange(1, 32);
    box->setValue(value);
    box->setWrapping(false);
    box->setGeometry(geometry);
    return box;
}

} // namespace

TfrmTableRC::TfrmTableRC(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("表格行列设置"));
    setFixedSize(279, 98);
    edtRows = CountBox(this, 8, QRect(88, 16, 81, 21));
    edtCols = CountBox(this, 5, QRect(88, 56, 81, 21));
    lblRows = new QLabel(QStringLiteral("行数(&R)："), this);
    lblRows->setGeometry(16, 19, 70, 14);
    lblRows->setBuddy(edtRows);
    lblCols = new QLabel(QStringLiteral("列数(&C)："), this);
    lblCols->setGeometry(16, 59, 70, 14);
    lblCols->setBuddy(edtCols);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setGeometry(192, 14, 75, 25);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setGeometry(192, 54, 75, 25);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyDialogFont(*this, DialogFont(QStringLiteral("宋体"), QStringLiteral("9")));
}

TfrmTableRC::~TfrmTableRC() = default;

int TfrmTableRC::ShowModal()
{
    return CurrentPrompts().ExecDialog(*this);
}

int TfrmTableRC::GetRowCount() const
{
    return edtRows->value();
}

int TfrmTableRC::GetColCount() const
{
    return edtCols->value();
}
