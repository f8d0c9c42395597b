#include "inspector/InsertCountForm.h"

#include "platform/fonts/DialogFont.h"
#include "platform/Prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TdlgInsertCount::TdlgInsertCount(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("插入行"));
    setFixedSize(302, 75);
    edtCount = new QLineEdit(this);
    edtCount->setGeometry(96, 24, 105, 21);
    edtCount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtCount));
    lblCount = new QLabel(QStringLiteral("输入行数："), this);
    lblCount->setGeometry(16, 27, 78, 14);
    lblCount->setBuddy(edtCount);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setGeometry(214, 22, 75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    ApplyDialogFont(*this, DialogFont(QStringLiteral("宋体"), QStringLiteral("9")));
}

TdlgInsertCount::~TdlgInsertCount() = default;

int TdlgInsertCount::ShowModal()
{
    return CurrentPrompts().ExecDialog(*this);
}

void TdlgInsertCount::SetLargestCount(int largest, const QString &refusal)
{
    m_largest = largest;
    m_refusal = refusal;
}

void TdlgInsertCount::accept()
{
    // An empty box is a count of one, refused as one where none is taken;
    // digits too many for a number are a count too large as well.
    const QString text = edtCount->text().trimmed();
    bool number = true;
    const qint64 count = text.isEmpty() ? 1 : text.toLongLong(&number);
    if (m_largest < 0 || (number && count <= m_largest)) {
        QDialog::accept();
        return;
    }
    CurrentPrompts().MessageBox(this, m_refusal, QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
    edtCount->setFocus();
    edtCount->selectAll();
}
