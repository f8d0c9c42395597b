/*
 * Builds the two filter dialogs control by control and carries a column's settings into them and
 * back. RunFilterDialog picks the dialog by kind, calls LoadFrom only when the column already has
 * that kind, and calls SaveTo only after the dialog was accepted, so a cancelled dialog leaves the
 * column alone. List positions stand for stored values, which ties the order of the list texts to
 * the code that loads and saves them.
 */
#include "services/filter/FilterDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStringList>

#include "model/CellRefs.h"
#include "model/VorColumn.h"
#include "platform/Dpi.h"
#include "platform/fonts/FontMapper.h"
#include "platform/Prompts.h"

namespace {

// The dialogs' font: "宋体" 9 points in the GB2312 character set.
void ApplyFilterDialogFont(QWidget &dialog)
{
    FontData font;
    font.Name = QStringLiteral("宋体");
    font.Size = 9;
    font.Charset = GB2312_CHARSET;
    dialog.setFont(FontMapper::ToQFont(font, ScreenDpi::Y()));
}

// The order of the pieces matters: callers put them into combo boxes whose item index is later
// read as a setting.
QStringList SplitItems(const QString &text)
{
    QStringList items;
    SplitToStrings(text, QStringLiteral(";"), items);
    return items;
}

// The parent owns the frame and deletes it; the returned pointer only gives access.
QFrame *TopLine(QWidget *parent, int left, int top, int width, int height)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(left, top, width, height);
    return line;
}

// Both pointers are set through references, so the dialog's own members are filled. Cancel starts
// 80 to the right of OK, which is 75 wide: with left 183, OK ends at 258 and Cancel spans 263 to
// 338.
void AddButtons(QDialog &dialog, QPushButton *&ok, QPushButton *&cancel, int left, int top)
{
    ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setGeometry(left, top, 75, 21);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    cancel->setGeometry(left + 80, top, 75, 21);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

} // namespace

// --- top N

TfrmFilterTop10::TfrmFilterTop10(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("自动筛选前 10 个"));
    setFixedSize(341, 96);
    Label1 = new QLabel(QStringLiteral("显示"), this);
    Label1->setGeometry(8, 9, 24, 12);
    Bevel1 = TopLine(this, 36, 15, 302, 9);
    cbbOption = new QComboBox(this);
    cbbOption->setGeometry(24, 26, 66, 20);
    cbbOption->addItems(SplitItems(QStringLiteral("最大;最小")));
    cbbOption->setCurrentIndex(0);
    udValue = new QSpinBox(this);
    udValue->setGeometry(103, 27, 121, 20);
    // The range must come before any larger value, since a spin box starts with 0 to 99 and clamps
    // to its range.
    udValue->setRange(0, 32767);
    udValue->setWrapping(false);
    udValue->setValue(10);
    cbbRange = new QComboBox(this);
    cbbRange->setGeometry(236, 28, 96, 20);
    cbbRange->addItems(SplitItems(QStringLiteral("项;百分比")));
    cbbRange->setCurrentIndex(0);
    AddButtons(*this, btnOK, btnCancel, 183, 71);
    ApplyFilterDialogFont(*this);
}

TfrmFilterTop10::~TfrmFilterTop10() = default;

void TfrmFilterTop10::LoadFrom(const TVorColumn &column)
{
    cbbOption->setCurrentIndex(column.GetFilterTop() ? 0 : 1);
    // A count below 0 is clamped to 0 here, and OK then stores that 0.
    udValue->setValue(column.GetFilterTopCount());
    cbbRange->setCurrentIndex(column.GetFilterTopIsItems() ? 0 : 1);
}

void TfrmFilterTop10::SaveTo(TVorColumn &column) const
{
    column.SetFilterTop(cbbOption->currentIndex() == 0);
    // The spin box stops at 32767, the largest qint16, so the cast loses nothing.
    column.SetFilterTopCount(qint16(udValue->value()));
    column.SetFilterTopIsItems(cbbRange->currentIndex() == 0);
}

// --- custom

TfrmCustomFilter::TfrmCustomFilter(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("自定义自动筛选方式"));
    setFixedSize(414, 189);
    lblShowRows = new QLabel(QStringLiteral("显示行:"), this);
    lblShowRows->setGeometry(6, 6, 42, 12);
    Bevel1 = TopLine(this, 7, 30, 402, 9);
    QStringList operators = SplitItems(QStringLiteral(
        "等于;不等于;大于;大于或等于;小于;小于或等于;始于;并非起始于;止于;并非结束于;包含;不包含"));
    // The empty entry shifts the operators up by one, making the index equal to the operator code:
    // "等于" is 1 and "不包含" is 12.
    operators.insert(0, QString());
    cbbOption1 = new QComboBox(this);
    cbbOption1->setGeometry(8, 40, 169, 20);
    cbbOption1->addItems(operators);
    edtValue1 = new QLineEdit(this);
    edtValue1->setGeometry(200, 40, 193, 20);
    rdbAnd = new QRadioButton(QStringLiteral("与(&A)"), this);
    rdbAnd->setGeometry(30, 64, 73, 17);
    rdbOR = new QRadioButton(QStringLiteral("或(&O)"), this);
    rdbOR->setGeometry(110, 64, 89, 17);
    cbbOption2 = new QComboBox(this);
    cbbOption2->setGeometry(8, 85, 169, 20);
    cbbOption2->addItems(operators);
    edtValue2 = new QLineEdit(this);
    edtValue2->setGeometry(200, 85, 193, 20);
    chbNumber = new QCheckBox(QStringLiteral("按数值匹配"), this);
    chbNumber->setGeometry(8, 128, 177, 17);
    cbbOption1->setCurrentIndex(0);
    cbbOption2->setCurrentIndex(0);
    // Radio buttons under one parent exclude each other, so this one choice settles both.
    rdbAnd->setChecked(true);
    AddButtons(*this, btnOK, btnCancel, 252, 162);
    ApplyFilterDialogFont(*this);
}

TfrmCustomFilter::~TfrmCustomFilter() = default;

void TfrmCustomFilter::LoadFrom(const TVorColumn &column)
{
    const TCustomFilter &filter = column.GetCustomFilter();
    // Codes beyond the list show as no condition.
    const auto index = [](int code) { return code >= 0 && code <= 12 ? code : 0; };
    cbbOption1->setCurrentIndex(index(filter.Operator1));
    cbbOption2->setCurrentIndex(index(filter.Operator2));
    edtValue1->setText(filter.Value1);
    edtValue2->setText(filter.Value2);
    // Qt ignores unchecking the checked button of an exclusive group. For an or-join this line
    // therefore changes nothing, and checking rdbOR below is what clears rdbAnd.
    rdbAnd->setChecked(filter.AndJoin != 0);
    rdbOR->setChecked(filter.AndJoin == 0);
    chbNumber->setChecked(filter.NumericCompare != 0);
}

void TfrmCustomFilter::SaveTo(TVorColumn &column) const
{
    // A reference into the column: the assignments below change its filter directly.
    TCustomFilter &filter = column.GetCustomFilter();
    // A combo box without a selection reports -1, which would become 255 as a quint8; qMax turns
    // it into 0, no condition.
    filter.Operator1 = quint8(qMax(0, cbbOption1->currentIndex()));
    filter.Operator2 = quint8(qMax(0, cbbOption2->currentIndex()));
    filter.Value1 = edtValue1->text();
    filter.Value2 = edtValue2->text();
    filter.AndJoin = rdbAnd->isChecked() ? 1 : 0;
    filter.NumericCompare = chbNumber->isChecked() ? 1 : 0;
}

// --- running them

bool RunFilterDialog(TVorColumn &column, int kind, QWidget *parent)
{
    if (kind == 1) {
        TfrmFilterTop10 dialog(parent);
        // Otherwise the constructor's presets stay: the largest 10 items.
        if (column.GetFilterKind() == 1)
            dialog.LoadFrom(column);
        if (CurrentPrompts().ExecDialog(dialog) != QDialog::Accepted)
            return false;
        dialog.SaveTo(column);
        return true;
    }
    if (kind == 2) {
        TfrmCustomFilter dialog(parent);
        // A column of another kind starts with two empty conditions joined by and.
        if (column.GetFilterKind() == 2)
            dialog.LoadFrom(column);
        if (CurrentPrompts().ExecDialog(dialog) != QDialog::Accepted)
            return false;
        dialog.SaveTo(column);
        return true;
    }
    return false;
}
