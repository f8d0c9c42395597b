#include "model/CellInfo.h"

#include "model/CellRefs.h"
#include "model/SheetModel.h"
#include "platform/text/NumberText.h"

// Accessors that do more than store: the value type and the decimals rewrite
// the stored text, the check state and the pick-list index write through to a
// bound data field and raise the sheet's change events, the edit mask lives in
// the bound field when there is one, corner texts replace the text, and the
// 3-D look sets sixteen edge values and the background at once.

namespace {

// The kind of the field a cell shows: its master field, else, for a cell
// showing a detail record, its column's field.
TDataFieldKind BoundFieldKind(const TGridDataBinding &seam, int row, int col)
{
    const TDataFieldKind kind = seam.MasterFieldKind(row, col);
    if (kind == TDataFieldKind::None && seam.IsDetailDataCell(row, col))
        return seam.ColumnFieldKind(col);
    return kind;
}

// The stored text rewritten for a new value type. Unparsable text counts as 0.
QString TextForValueType(const QString &text, TValueType type)
{
    switch (type) {
    case vtWord: {
        // A word holds no sign: a negative number leaves nothing.
        const QString digits = QString::number(StrToIntDef(text, 0));
        return digits.startsWith(QLatin1Char('-')) ? QString() : digits;
    }
    case vtInteger:
        return QString::number(StrToIntDef(text, 0));
    case vtFloat:
    case vtCurrency:
        return FloatToStrG(StrToFloatDef(text, 0));
    case vtNegInt: {
        const int value = StrToIntDef(text, 0);
        return QString::number(value <= 0 ? value : 0);
    }
    case vtPosFloat: {
        const double value = StrToFloatDef(text, 0);
        return FloatToStrG(value >= 0 ? value : 0);
    }
    case vtNegFloat: {
        const double value = StrToFloatDef(text, 0);
        return FloatToStrG(value <= 0 ? value : 0);
    }
    default:
        return text;
    }
}

// Value types whose text is rewritten with a fixed number of decimals.
bool TakesFixedDecimals(TValueType type)
{
    return type == vtFloat || type == vtNegInt || type == vtPosFloat || type == vtNegFloat || type == vtCurrency;
}

} // namespace

void TCellInfo::SetValueType(TValueType value)
{
    if (GetValueType() == value)
        return;
    EnsureCellStyle();
    m_style->SetFormat(fmValueType, value);
    // A formula keeps its text; a template being read brings its text as saved.
    if (m_text.isEmpty() || m_model->GetLoading() || StartsAsFormula(m_text))
        return;
    StoreText(TextForValueType(m_text, value));
    CellChanged();
}

int TCellInfo::GetDigits() const
{
    return m_style ? m_style->Digits : GetColumn()->GetDigits();
}

void TCellInfo::SetDigits(int value)
{
    EnsureCellStyle();
    // The record keeps the decimals in one byte.
    value = qBound(0, value, 255);
    if (value == m_style->Digits)
        return;
    m_style->Digits = quint8(value);
    if (TakesFixedDecimals(GetValueType()) && !StartsAsFormula(m_text))
        StoreText(FormatFixed(StrToFloatDef(m_text, 0), value));
    CellChanged();
}

QString TCellInfo::GetMask() const
{
    QString mask;
    if (m_model->DataBinding().FieldEditMask(m_row, m_col, mask))
        return mask;
    return m_style ? m_style->GetMask() : GetColumn()->GetMask();
}

void TCellInfo::SetMask(const QString &value)
{
    if (GetMask() == value)
        return;
    // A bound field keeps the mask for every cell that shows it.
    if (m_model->DataMutation().SetFieldEditMask(m_row, m_col, value))
        return;
    EnsureCellStyle();
    m_style->SetMask(value);
    EditorFollows(TEditedProperty::Mask);
}

bool TCellInfo::GetChecked() const
{
    const bool stored = m_style && m_style->Flag(cfChecked);
    const TGridDataBinding &seam = m_model->DataBinding();
    const TDataFieldKind kind = BoundFieldKind(seam, m_row, m_col);
    if (kind == TDataFieldKind::None)
        return stored;
    if (kind == TDataFieldKind::Boolean) {
        bool value = false;
        seam.FieldBoolValue(m_row, m_col, value);
        return value;
    }
    const QString checkedText = GetValueChecked();
    // Without two texts to tell the states apart the cell keeps its own.
    if (checkedText == GetValueUnChecked())
        return stored;
    QString text;
    if (!seam.MasterFieldText(m_row, m_col, text))
        seam.DetailFieldText(m_row, m_col, text);
    return text == checkedText;
}

void TCellInfo::SetChecked(bool value)
{
    if (GetChecked() == value)
        return;
    EnsureCellStyle();
    m_style->SetFlag(cfChecked, value);

    // The bit is stored first: a dataset that refuses the write leaves it set.
    // A field that cannot be modified is not written at all, so that no edit
    // begins that its dataset would be left in.
    TGridDataMutation &seam = m_model->DataMutation();
    const TGridDataBinding &binding = m_model->DataBinding();
    const TDataFieldKind kind = BoundFieldKind(binding, m_row, m_col);
    if (kind != TDataFieldKind::None && !binding.BoundFieldReadOnly(m_row, m_col)) {
        const QString checkedText = GetValueChecked();
        const QString uncheckedText = GetValueUnChecked();
        if (kind == TDataFieldKind::Boolean || checkedText == uncheckedText)
            seam.WriteFieldBool(m_row, m_col, value);
        else
            seam.WriteFieldText(m_row, m_col, value ? checkedText : uncheckedText);
    }

    if (GetCellType() != ctCheckBox)
        return;
    CellChanged();
    if (m_model->GetLoading())
        return;
    if (m_model->Events().OnChange)
        m_model->Events().OnChange(m_model->Sender(), m_row, m_col);
    if (m_model->Events().OnUpdateData)
        m_model->Events().OnUpdateData(m_model->Sender(), m_row, m_col);
}

void TCellInfo::SetItemIndex(int value)
{
    const QStringList &items = GetItems();
    if (items.isEmpty() || value == GetItemIndex())
        return;
    EnsureCellStyle();
    const int index = qBound(-1, value, int(items.size()) - 1);
    m_style->ItemIndex = index;

    const TCellType type = GetCellType();
    const bool loading = m_model->GetLoading();
    if (type == ctCombo && !loading) {
        QString text = index < 0 ? QString() : items[index];
        if (m_model->Events().OnSetText)
            m_model->Events().OnSetText(m_model->Sender(), m_row, m_col, text);
        // Stored as it is: the index already says which item it shows.
        StoreText(text);
        if (!m_model->DataBinding().BoundFieldReadOnly(m_row, m_col))
            m_model->DataMutation().WriteFieldText(m_row, m_col, text);
    }
    if (type != ctCombo && type != ctRadioButton)
        return;
    CellChanged();
    // The one-line editor open over a combo cell shows the item and starts
    // from it.
    if (type == ctCombo && m_model->HasOpenEditor() &&
        m_model->OpenEditorOn(m_row, m_col) == TOpenEditorKind::Line)
        m_model->EditedCellChanged(m_row, m_col, TEditedProperty::Text);
    if (type != ctRadioButton || loading)
        return;
    if (m_model->Events().OnChange)
        m_model->Events().OnChange(m_model->Sender(), m_row, m_col);
    if (m_model->Events().OnUpdateData)
        m_model->Events().OnUpdateData(m_model->Sender(), m_row, m_col);
}

void TCellInfo::SetLeftText(const QString &value)
{
    if (GetLeftText() == value)
        return;
    EnsureCellStyle();
    HideEditorIfCurrent();
    m_style->SetLeftText(value);
    // A diagonally divided cell shows only its corner texts.
    if (!value.isEmpty())
        SetText(QString());
    CellChanged();
}

void TCellInfo::SetRightText(const QString &value)
{
    if (GetRightText() == value)
        return;
    EnsureCellStyle();
    HideEditorIfCurrent();
    m_style->SetRightText(value);
    if (!value.isEmpty())
        SetText(QString());
    CellChanged();
}

bool TCellInfo::GetCtl3D() const
{
    return m_style && m_style->Flag(cfCtl3D);
}

void TCellInfo::SetCtl3D(bool value)
{
    if (GetCtl3D() == value)
        return;
    EnsureCellStyle();
    m_style->SetFlag(cfCtl3D, value);
    m_style->SetStyle(stBrushStyle, bsSolid);
    {
        // Light top-left and dark bottom-right frames make the raised look;
        // colours and widths are set either way, only the frames follow the
        // flag. The edge setters give the neighbours the matching sides.
        TSheetModel::TUpdateGuard lock(*m_model, TSheetModel::TUpdateGuard::TMode::Lower);
        SetLeftLine(true);
        SetLeftFrame(value);
        SetLeftFrameWidth(1);
        SetLeftFrameColor(clWhite);
        SetTopLine(true);
        SetTopFrame(value);
        SetTopFrameWidth(1);
        SetTopFrameColor(clWhite);
        SetRightLine(true);
        SetRightFrame(value);
        SetRightFrameWidth(1);
        SetRightFrameColor(clGray);
        SetBottomLine(true);
        SetBottomFrame(value);
        SetBottomFrameWidth(1);
        SetBottomFrameColor(clGray);
        SetBackColor(value ? clBtnFace : clWhite);
    }
    CellChanged();
}
