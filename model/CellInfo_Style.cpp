/*
 * Reads and writes a cell's type, alignment, colours, flags, tag, field name and pick-list index.
 * A cell without a style record follows its column or the sheet; once a setter has created the
 * record, these getters stop following them. Most setters only store a value, but a change of cell
 * type also converts the content between plain text and RTF.
 */
#include "model/CellInfo.h"

#include "model/SheetModel.h"

// Plain accessors. Each getter answers from the style record, else from the
// column (or the sheet's default for the position), else a constant; each
// setter follows the convention of ChangeValue/ChangeFlag.

TCellType TCellInfo::GetCellType() const
{
    return m_style ? TCellType(m_style->Format(fmCellType)) : m_model->DefaultCellType(m_row, m_col);
}

void TCellInfo::SetCellType(TCellType type)
{
    const TCellType oldType = GetCellType();
    if (type == oldType)
        return;
    EnsureCellStyle();
    HideEditorIfCurrent();
    m_style->SetFormat(fmCellType, type);
    // During loading only the type is stored; text and RTF stay as they were read.
    if (!m_model->GetLoading()) {
        if (type == ctRichEdit) {
            ConvertTextForCellType(oldType, type);
        } else if (oldType == ctRichEdit) {
            // The stored text is the fallback: without a control, plain keeps it and the SetText
            // below finds nothing to change.
            QString plain = m_text;
            m_model->WithCellTextRichEdit([&](ICellRichEdit *control) {
                if (!control)
                    return;
                LoadRichTextIntoEditor(control);
                plain = control->PlainText();
            });
            // The type is no longer ctRichEdit here, so SetText compares with and stores plain
            // text and does not build new RTF.
            SetText(plain);
            EmptyRichText();
        }
    }
    CellChanged();
}

TValueType TCellInfo::GetValueType() const
{
    return m_style ? TValueType(m_style->Format(fmValueType)) : GetColumn()->GetValueType();
}

TAlignment TCellInfo::GetHorAlignment() const
{
    return m_style ? TAlignment(m_style->Format(fmHorAlignment)) : m_model->DefaultHorAlignment(m_row, m_col);
}

void TCellInfo::SetHorAlignment(TAlignment value)
{
    ChangeValue(
        GetHorAlignment(), value, [&](TCellRec &rec) { rec.SetFormat(fmHorAlignment, value); }, TRepaint::Yes);
}

TColor TCellInfo::GetBackColor() const
{
    return m_style ? m_style->BackColor : GetColumn()->GetBackColor();
}

void TCellInfo::SetBackColor(TColor value)
{
    if (ChangeValue(
            GetBackColor(), value, [&](TCellRec &rec) { rec.BackColor = value; }, TRepaint::Yes))
        EditorFollows(TEditedProperty::BackColor);
}

bool TCellInfo::GetWordWrap() const
{
    return m_style ? m_style->Flag(cfWordWrap) : GetColumn()->GetWordWrap();
}

void TCellInfo::SetWordWrap(bool value)
{
    if (ChangeFlag(cfWordWrap, GetWordWrap(), value, TRepaint::Yes))
        EditorFollows(TEditedProperty::WordWrap);
}

bool TCellInfo::GetReadOnly() const
{
    return m_style ? m_style->Flag(cfReadOnly) : GetColumn()->GetReadOnly();
}

void TCellInfo::SetReadOnly(bool value)
{
    if (GetReadOnly() == value)
        return;
    HideEditorIfCurrent();
    // The early return has shown that the current value differs, so it must be !value: setting
    // true passes false as the old value.
    ChangeFlag(cfReadOnly, !value, value, TRepaint::No);
}

QString TCellInfo::GetTag() const
{
    return m_style ? m_style->GetTag() : GetColumn()->GetTag();
}

void TCellInfo::SetTag(const QString &value)
{
    ChangeValue(
        GetTag(), value, [&](TCellRec &rec) { rec.SetTag(value); }, TRepaint::No);
}

void TCellInfo::SetFieldName(const QString &value)
{
    ChangeValue(
        GetFieldName(), value, [&](TCellRec &rec) { rec.SetFieldName(value); }, TRepaint::Yes);
}

int TCellInfo::GetItemIndex() const
{
    // A combo cell with a list looks its index up from the current text, so the stored ItemIndex
    // is not consulted.
    if (GetCellType() == ctCombo && ItemsPtr())
        return IndexOfItem(*ItemsPtr(), GetText());
    return m_style ? m_style->ItemIndex : -1;
}
