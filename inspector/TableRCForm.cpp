/*
 * Asks for a table's number of rows and columns. Each count lives only as text in its edit,
 * stepped by a TUpDown, and is read from there when wanted. OK leads to accept, which closes the
 * dialog only if Refusal finds nothing to object to, so limits must be set with SetSizeLimits
 * before the dialog runs.
 */
#include "inspector/TableRCForm.h"

#include "inspector/UpDown.h"
#include "platform/fonts/DialogFont.h"
#include "platform/text/NumberText.h"
#include "platform/Prompts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// These bound the arrows only; Refusal measures the count in the box against the limits from
// SetSizeLimits.
constexpr int ArrowMin = 1;
constexpr int ArrowMax = 32;
constexpr int ArrowWidth = 16;

// A number box with its arrows on its right, together in geometry.
QLineEdit *CountBox(QWidget *parent, int value, const QRect &geometry, TUpDown *&arrows)
{
    auto *box = new QLineEdit(parent);
    // Box and arrows share the rectangle without a gap: from x = 88 with width 81, the box covers
    // 88 to 152 and the arrows 153 to 168.
    box->setGeometry(geometry.adjusted(0, 0, -ArrowWidth, 0));
    arrows = new TUpDown(box, ArrowMin, ArrowMax, value, parent);
    arrows->setGeometry(geometry.right() - ArrowWidth + 1, geometry.top(), ArrowWidth, geometry.height());
    return box;
}

int CountOf(const QLineEdit *box)
{
    // Text that is not a number counts as 0, a value that Refusal never lets through.
    int value = 0;
    return TryStrToInt(box->text(), value) ? value : 0;
}

} // namespace

TfrmTableRC::TfrmTableRC(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("表格行列设置"));
    setFixedSize(279, 98);
    edtRows = CountBox(this, 8, QRect(88, 16, 81, 21), udRows);
    edtCols = CountBox(this, 5, QRect(88, 56, 81, 21), udCols);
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
    // accept is virtual, so the click lands in this class's own check although QDialog's is named.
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
    return CountOf(edtRows);
}

int TfrmTableRC::GetColCount() const
{
    return CountOf(edtCols);
}

void TfrmTableRC::SetSizeLimits(int maxRows, int maxCols, qint64 maxCells)
{
    m_maxRows = maxRows;
    m_maxCols = maxCols;
    m_maxCells = maxCells;
}

QString TfrmTableRC::Refusal(QLineEdit *&box) const
{
    const struct
    {
        QLineEdit *Box;
        const char16_t *What;
        int Max;
    } counts[] = {{edtRows, u"行数", m_maxRows}, {edtCols, u"列数", m_maxCols}};
    // Rows come before columns, and the first fault found is the one reported. box is set ahead of
    // the tests, so it already points at the edit to correct when a message is returned. A count
    // equal to its limit passes.
    for (const auto &count : counts) {
        box = count.Box;
        const QString what = QString::fromUtf16(count.What);
        int value = 0;
        if (!TryStrToInt(count.Box->text(), value))
            return QStringLiteral("“%1”不是有效的%2，请输入大于 0 的整数。").arg(count.Box->text().trimmed(), what);
        if (value < 1)
            return QStringLiteral("%1必须大于 0。").arg(what);
        if (value > count.Max)
            return QStringLiteral("%1不能超过 %2。").arg(what).arg(count.Max);
    }
    box = edtRows;
    // Both counts are at least 1 by now. The product is formed in 64 bits, since 100000 by 100000
    // would overflow an int.
    if (qint64(GetRowCount()) * GetColCount() > m_maxCells)
        return QStringLiteral("表格太大：行数乘以列数不能超过 %1。").arg(m_maxCells);
    return QString();
}

void TfrmTableRC::accept()
{
    QLineEdit *box = nullptr;
    const QString refusal = Refusal(box);
    if (refusal.isEmpty()) {
        QDialog::accept();
        return;
    }
    // The dialog stays open after the message, with the refused text selected so that typing
    // replaces it.
    CurrentPrompts().MessageBox(this, refusal, QStringLiteral("提示"), MB_OK | MB_ICONINFORMATION);
    box->setFocus();
    box->selectAll();
}
