/*
 * Gives a cell its own look and input settings on top of the defaults of its column. A cell starts
 * without a style record and reads almost everything here from its column. The first setter call
 * that really changes a value makes EnsureCellStyle build the whole record, and from then on every
 * getter here answers from that record and no longer asks the column. Setting a value that the
 * cell already shows, inherited or its own, creates nothing and repaints nothing. Each setter goes
 * through ChangeValue or ChangeFlag and differs mainly in its clamping, in when it repaints and in
 * what it does to an open editor.
 */
#include "model/CellInfo.h"

#include "model/SheetModel.h"
#include "platform/picture/Picture.h"

// Plain accessors: the getter answers from the style record, else from the
// column's property of the same name (or a constant); the setter compares
// with the getter, creates the record, stores and repaints where the value
// shows. In-place editors follow the cell where they show the property.

namespace {
// The record keeps margins and the drop-down item height in 16 bits.
quint16 ToUInt16(int value)
{
    // Clamping comes before the cast because a bare cast would wrap: 70000 would become 4464 and
    // -5 would become 65531, while here they become 65535 and 0.
    return quint16(qBound(0, value, 0xFFFF));
}
} // namespace

// Looks at the cell's own picture through GraphicPtr, because GetGraphic would create a copy of
// the column's picture just to answer the question. A picture with no width or no height counts as
// none.
bool TCellInfo::HasVisibleGraphic() const
{
    const Picture *graphic = GraphicPtr();
    return graphic && graphic->Width() > 0 && graphic->Height() > 0;
}

// --- flags

bool TCellInfo::GetAutoHeight() const
{
    // The column is asked only when there is no record. GetColumn raises EListError for a column
    // index outside the sheet, so a getter of this form can raise on a cell without a record but
    // not on one that has its own.
    return m_style ? m_style->Flag(cfAutoHeight) : GetColumn()->GetAutoHeight();
}

// IsShownCell is True for a cell without a record, so a first change on such a cell does ask for a
// repaint.
void TCellInfo::SetAutoHeight(bool value)
{
    // A covered cell's height is decided by its master: nothing to repaint.
    ChangeFlag(cfAutoHeight, GetAutoHeight(), value, IsShownCell() ? TRepaint::Yes : TRepaint::No);
}

bool TCellInfo::GetDirectInput() const
{
    return m_style ? m_style->Flag(cfDirectInput) : GetColumn()->GetDirectInput();
}

// An unchanged value returns before the editor is touched, so setting the same value again does
// not close an editor that is in use.
void TCellInfo::SetDirectInput(bool value)
{
    if (GetDirectInput() == value)
        return;
    // The open list editor was set up for the old behaviour.
    HideEditorIfCurrent();
    // Past the early return the current value can only be the opposite of the new one, so !value
    // stands in for a second getter call and ChangeFlag is certain to store.
    ChangeFlag(cfDirectInput, !value, value, TRepaint::No);
}

bool TCellInfo::GetFixCell() const
{
    return m_style ? m_style->Flag(cfFixCell) : GetColumn()->GetFixCell();
}

// The flag is stored without a repaint first, so that the one repaint comes last, after the editor
// has gone from the cell. When nothing changed, the editor stays open.
void TCellInfo::SetFixCell(bool value)
{
    if (!ChangeFlag(cfFixCell, GetFixCell(), value, TRepaint::No))
        return;
    HideEditorIfCurrent();
    CellChanged();
}

bool TCellInfo::GetStretch() const
{
    return m_style ? m_style->Flag(cfStretch) : GetColumn()->GetStretch();
}

void TCellInfo::SetStretch(bool value)
{
    ChangeFlag(cfStretch, GetStretch(), value, TRepaint::Yes);
}

bool TCellInfo::GetStretchFine() const
{
    return m_style ? m_style->Flag(cfStretchFine) : GetColumn()->GetStretchFine();
}

void TCellInfo::SetStretchFine(bool value)
{
    ChangeFlag(cfStretchFine, GetStretchFine(), value, TRepaint::Yes);
}

bool TCellInfo::GetThousandSept() const
{
    return m_style ? m_style->Flag(cfThousandSept) : GetColumn()->GetThousandSept();
}

void TCellInfo::SetThousandSept(bool value)
{
    ChangeFlag(cfThousandSept, GetThousandSept(), value, TRepaint::Yes);
}

bool TCellInfo::GetTileGraphic() const
{
    return m_style ? m_style->Flag(cfTileGraphic) : GetColumn()->GetTileGraphic();
}

void TCellInfo::SetTileGraphic(bool value)
{
    ChangeFlag(cfTileGraphic, GetTileGraphic(), value, TRepaint::Yes);
}

bool TCellInfo::GetTransparent() const
{
    return m_style ? m_style->Flag(cfTransparent) : GetColumn()->GetTransparent();
}

// The flag is stored in any case. The repaint is left out when the cell has no picture of its own
// with a size, as there the change would show no difference.
void TCellInfo::SetTransparent(bool value)
{
    ChangeFlag(cfTransparent, GetTransparent(), value, HasVisibleGraphic() ? TRepaint::Yes : TRepaint::No);
}

bool TCellInfo::GetVerticalText() const
{
    return m_style ? m_style->Flag(cfVerticalText) : GetColumn()->GetVerticalText();
}

void TCellInfo::SetVerticalText(bool value)
{
    ChangeFlag(cfVerticalText, GetVerticalText(), value, TRepaint::Yes);
}

// --- flags of the style word

bool TCellInfo::GetPrintable() const
{
    return m_style ? m_style->StyleFlag(csPrintable) : GetColumn()->GetPrintable();
}

void TCellInfo::SetPrintable(bool value)
{
    // ChangeFlag writes with SetFlag, which takes the cf flags. The cs flags live in the style
    // word and need SetStyleFlag, so these setters call ChangeValue with a store step of their
    // own.
    ChangeValue(
        GetPrintable(), value, [&](TCellRec &rec) { rec.SetStyleFlag(csPrintable, value); }, TRepaint::No);
}

bool TCellInfo::GetPrintCurrencyLine() const
{
    return m_style ? m_style->StyleFlag(csPrintCurrencyLine) : GetColumn()->GetPrintCurrencyLine();
}

void TCellInfo::SetPrintCurrencyLine(bool value)
{
    ChangeValue(
        GetPrintCurrencyLine(), value, [&](TCellRec &rec) { rec.SetStyleFlag(csPrintCurrencyLine, value); },
        TRepaint::No);
}

bool TCellInfo::GetShrinkToFit() const
{
    return m_style ? m_style->StyleFlag(csShrinkToFit) : GetColumn()->GetShrinkToFit();
}

void TCellInfo::SetShrinkToFit(bool value)
{
    ChangeValue(
        GetShrinkToFit(), value, [&](TCellRec &rec) { rec.SetStyleFlag(csShrinkToFit, value); }, TRepaint::Yes);
}

bool TCellInfo::GetTrimZero() const
{
    return m_style ? m_style->StyleFlag(csTrimZero) : GetColumn()->GetTrimZero();
}

void TCellInfo::SetTrimZero(bool value)
{
    ChangeValue(
        GetTrimZero(), value, [&](TCellRec &rec) { rec.SetStyleFlag(csTrimZero, value); }, TRepaint::Yes);
}

// --- small fields of the packed words

TVerAlignment TCellInfo::GetVerAlignment() const
{
    // The packed field comes back as a plain number and is cast to its enum. The fm selectors
    // belong with Format and SetFormat, the st selectors further down with Style and SetStyle;
    // getter and setter must use the same pair.
    return m_style ? TVerAlignment(m_style->Format(fmVerAlignment)) : GetColumn()->GetVerAlignment();
}

void TCellInfo::SetVerAlignment(TVerAlignment value)
{
    ChangeValue(
        GetVerAlignment(), value, [&](TCellRec &rec) { rec.SetFormat(fmVerAlignment, value); }, TRepaint::Yes);
}

TAlignment TCellInfo::GetGraphicHorAlign() const
{
    return m_style ? TAlignment(m_style->Format(fmGraphicHorAlign)) : GetColumn()->GetGraphicHorAlign();
}

void TCellInfo::SetGraphicHorAlign(TAlignment value)
{
    ChangeValue(
        GetGraphicHorAlign(), value, [&](TCellRec &rec) { rec.SetFormat(fmGraphicHorAlign, value); }, TRepaint::Yes);
}

TVerAlignment TCellInfo::GetGraphicVerAlign() const
{
    return m_style ? TVerAlignment(m_style->Format(fmGraphicVerAlign)) : GetColumn()->GetGraphicVerAlign();
}

void TCellInfo::SetGraphicVerAlign(TVerAlignment value)
{
    ChangeValue(
        GetGraphicVerAlign(), value, [&](TCellRec &rec) { rec.SetFormat(fmGraphicVerAlign, value); }, TRepaint::Yes);
}

TBiasDirection TCellInfo::GetBiasDirection() const
{
    return m_style ? TBiasDirection(m_style->Style(stBiasDirection)) : GetColumn()->GetBiasDirection();
}

void TCellInfo::SetBiasDirection(TBiasDirection value)
{
    ChangeValue(
        GetBiasDirection(), value, [&](TCellRec &rec) { rec.SetStyle(stBiasDirection, value); }, TRepaint::Yes);
}

TPenStyle TCellInfo::GetBiasStyle() const
{
    return m_style ? TPenStyle(m_style->Style(stBiasStyle)) : GetColumn()->GetBiasStyle();
}

void TCellInfo::SetBiasStyle(TPenStyle value)
{
    ChangeValue(
        GetBiasStyle(), value, [&](TCellRec &rec) { rec.SetStyle(stBiasStyle, value); }, TRepaint::Yes);
}

TBrushStyle TCellInfo::GetBrushStyle() const
{
    return m_style ? TBrushStyle(m_style->Style(stBrushStyle)) : GetColumn()->GetBrushStyle();
}

void TCellInfo::SetBrushStyle(TBrushStyle value)
{
    ChangeValue(
        GetBrushStyle(), value, [&](TCellRec &rec) { rec.SetStyle(stBrushStyle, value); }, TRepaint::Yes);
}

// --- numbers and colours

TColor TCellInfo::GetBiasColor() const
{
    return m_style ? m_style->BiasColor : GetColumn()->GetBiasColor();
}

void TCellInfo::SetBiasColor(TColor value)
{
    ChangeValue(
        GetBiasColor(), value, [&](TCellRec &rec) { rec.BiasColor = value; }, TRepaint::Yes);
}

int TCellInfo::GetBiasWidth() const
{
    return m_style ? m_style->BiasWidth : GetColumn()->GetBiasWidth();
}

// Zero is accepted and a negative width leaves the cell as it was, while a width above 3 is cut to
// 3 and not refused.
void TCellInfo::SetBiasWidth(int value)
{
    if (value < 0)
        return;
    // The cut comes before the comparison, so asking for 7 on a cell whose width is already 3
    // counts as no change: no record is created and nothing is repainted.
    value = qMin(value, 3);
    ChangeValue(
        GetBiasWidth(), value, [&](TCellRec &rec) { rec.BiasWidth = quint8(value); }, TRepaint::Yes);
}

int TCellInfo::GetComboItemHeight() const
{
    return m_style ? m_style->ComboItemHeight : GetColumn()->GetComboItemHeight();
}

void TCellInfo::SetComboItemHeight(int pixels)
{
    // Held as int, not quint16, because ChangeValue takes the current and the new value as one
    // template type and the getter answers int. The store step narrows it again, which loses
    // nothing after the clamp.
    const int value = ToUInt16(pixels);
    ChangeValue(
        GetComboItemHeight(), value, [&](TCellRec &rec) { rec.ComboItemHeight = quint16(value); }, TRepaint::No);
}

TCursor TCellInfo::GetCursor() const
{
    return m_style ? m_style->Cursor : GetColumn()->GetCursor();
}

void TCellInfo::SetCursor(TCursor value)
{
    ChangeValue(
        GetCursor(), value, [&](TCellRec &rec) { rec.Cursor = value; }, TRepaint::No);
}

int TCellInfo::GetFontAngle() const
{
    return m_style ? m_style->FontAngle : GetColumn()->GetFontAngle();
}

// The angle is stored as given, with no clamping and no reduction to one turn, so 0 and 360 count
// as different values here.
void TCellInfo::SetFontAngle(int degrees)
{
    ChangeValue(
        GetFontAngle(), degrees, [&](TCellRec &rec) { rec.FontAngle = degrees; }, TRepaint::Yes);
}

int TCellInfo::GetImageIndex() const
{
    return m_style ? m_style->ImageIndex : GetColumn()->GetImageIndex();
}

void TCellInfo::SetImageIndex(int value)
{
    // The index shows only through the sheet's image list: without one there
    // is nothing to repaint.
    ChangeValue(
        GetImageIndex(), value, [&](TCellRec &rec) { rec.ImageIndex = value; },
        m_model->GetImages() ? TRepaint::Yes : TRepaint::No);
}

long double TCellInfo::GetIncrement() const
{
    return m_style ? m_style->GetIncrement() : GetColumn()->GetIncrement();
}

// The comparison is exact, without a tolerance: two increments that differ only by rounding count
// as a change and are stored.
void TCellInfo::SetIncrement(long double value)
{
    ChangeValue(
        GetIncrement(), value, [&](TCellRec &rec) { rec.SetIncrement(value); }, TRepaint::No);
}

int TCellInfo::GetMaxLength() const
{
    return m_style ? m_style->MaxLength : GetColumn()->GetMaxLength();
}

void TCellInfo::SetMaxLength(int value)
{
    if (value < 0)
        return;
    // The editor is told only after a real change, and after the record holds the new length,
    // since it is to show the property's new value.
    if (ChangeValue(
            GetMaxLength(), value, [&](TCellRec &rec) { rec.MaxLength = value; }, TRepaint::No))
        EditorFollows(TEditedProperty::MaxLength);
}

quint8 TCellInfo::GetPasswordChar() const
{
    return m_style ? m_style->PasswordChar : GetColumn()->GetPasswordChar();
}

void TCellInfo::SetPasswordChar(quint8 value)
{
    // A one-line editor open over the cell takes the character instead of a
    // repaint of the cell it covers.
    const bool lineEditor =
        m_model->HasOpenEditor() && m_model->OpenEditorOn(m_row, m_col) == TOpenEditorKind::Line;
    // ChangeValue must stay on the left of the &&. With lineEditor first, the short circuit would
    // skip the store whenever no one-line editor is open over the cell.
    if (ChangeValue(
            GetPasswordChar(), value, [&](TCellRec &rec) { rec.PasswordChar = value; },
            lineEditor ? TRepaint::No : TRepaint::Yes) &&
        lineEditor)
        EditorFollows(TEditedProperty::PasswordChar);
}

TColor TCellInfo::GetTransparentColor() const
{
    return m_style ? m_style->TransparentColor : GetColumn()->GetTransparentColor();
}

// Repaints under the same condition as SetTransparent, because the colour too matters only to a
// picture that can be seen.
void TCellInfo::SetTransparentColor(TColor value)
{
    ChangeValue(
        GetTransparentColor(), value, [&](TCellRec &rec) { rec.TransparentColor = value; },
        HasVisibleGraphic() ? TRepaint::Yes : TRepaint::No);
}

int TCellInfo::GetVerticalTextSpace() const
{
    return m_style ? m_style->VerticalTextSpace : GetColumn()->GetVerticalTextSpace();
}

// Unlike the margins, the spacing is not clamped, so a negative number is stored as it is.
void TCellInfo::SetVerticalTextSpace(int pixels)
{
    ChangeValue(
        GetVerticalTextSpace(), pixels, [&](TCellRec &rec) { rec.VerticalTextSpace = pixels; }, TRepaint::Yes);
}

// --- margins (pixels)

int TCellInfo::GetTextLMargin() const
{
    return m_style ? m_style->TextLMargin : GetColumn()->GetTextLMargin();
}

void TCellInfo::SetTextLMargin(int pixels)
{
    // The clamped value is what gets compared, here and in the other margin setters. Setting -4 on
    // a cell whose margin is 0 therefore changes nothing, and setting 70000 stores 65535.
    const int value = ToUInt16(pixels);
    ChangeValue(
        GetTextLMargin(), value, [&](TCellRec &rec) { rec.TextLMargin = quint16(value); }, TRepaint::Yes);
}

int TCellInfo::GetTextTMargin() const
{
    return m_style ? m_style->TextTMargin : GetColumn()->GetTextTMargin();
}

void TCellInfo::SetTextTMargin(int pixels)
{
    const int value = ToUInt16(pixels);
    ChangeValue(
        GetTextTMargin(), value, [&](TCellRec &rec) { rec.TextTMargin = quint16(value); }, TRepaint::Yes);
}

int TCellInfo::GetTextRMargin() const
{
    return m_style ? m_style->TextRMargin : GetColumn()->GetTextRMargin();
}

void TCellInfo::SetTextRMargin(int pixels)
{
    const int value = ToUInt16(pixels);
    ChangeValue(
        GetTextRMargin(), value, [&](TCellRec &rec) { rec.TextRMargin = quint16(value); }, TRepaint::Yes);
}

int TCellInfo::GetTextBMargin() const
{
    return m_style ? m_style->TextBMargin : GetColumn()->GetTextBMargin();
}

void TCellInfo::SetTextBMargin(int pixels)
{
    const int value = ToUInt16(pixels);
    ChangeValue(
        GetTextBMargin(), value, [&](TCellRec &rec) { rec.TextBMargin = quint16(value); }, TRepaint::Yes);
}

int TCellInfo::GetGraphicLMargin() const
{
    return m_style ? m_style->GraphicLMargin : GetColumn()->GetGraphicLMargin();
}

// The picture margins repaint on any change, without asking HasVisibleGraphic first as the
// transparency setters do.
void TCellInfo::SetGraphicLMargin(int pixels)
{
    const int value = ToUInt16(pixels);
    ChangeValue(
        GetGraphicLMargin(), value, [&](TCellRec &rec) { rec.GraphicLMargin = quint16(value); }, TRepaint::Yes);
}

int TCellInfo::GetGraphicTMargin() const
{
    return m_style ? m_style->GraphicTMargin : GetColumn()->GetGraphicTMargin();
}

void TCellInfo::SetGraphicTMargin(int pixels)
{
    const int value = ToUInt16(pixels);
    ChangeValue(
        GetGraphicTMargin(), value, [&](TCellRec &rec) { rec.GraphicTMargin = quint16(value); }, TRepaint::Yes);
}

int TCellInfo::GetGraphicRMargin() const
{
    return m_style ? m_style->GraphicRMargin : GetColumn()->GetGraphicRMargin();
}

void TCellInfo::SetGraphicRMargin(int pixels)
{
    const int value = ToUInt16(pixels);
    ChangeValue(
        GetGraphicRMargin(), value, [&](TCellRec &rec) { rec.GraphicRMargin = quint16(value); }, TRepaint::Yes);
}

int TCellInfo::GetGraphicBMargin() const
{
    return m_style ? m_style->GraphicBMargin : GetColumn()->GetGraphicBMargin();
}

void TCellInfo::SetGraphicBMargin(int pixels)
{
    const int value = ToUInt16(pixels);
    ChangeValue(
        GetGraphicBMargin(), value, [&](TCellRec &rec) { rec.GraphicBMargin = quint16(value); }, TRepaint::Yes);
}

// --- texts

QString TCellInfo::GetHint() const
{
    return m_style ? m_style->GetHint() : GetColumn()->GetHint();
}

void TCellInfo::SetHint(const QString &value)
{
    // The comment shows only as the hint symbol in the cell's corner.
    ChangeValue(
        GetHint(), value, [&](TCellRec &rec) { rec.SetHint(value); },
        m_model->HasOption(vgoShowHintSymbol) ? TRepaint::Yes : TRepaint::No);
}

QString TCellInfo::GetValueChecked() const
{
    return m_style ? m_style->GetValueChecked() : GetColumn()->GetValueChecked();
}

// Only the record changes. The cell's stored text is not rewritten to the new checked value, and
// the same holds for SetValueUnChecked.
void TCellInfo::SetValueChecked(const QString &value)
{
    ChangeValue(
        GetValueChecked(), value, [&](TCellRec &rec) { rec.SetValueChecked(value); }, TRepaint::Yes);
}

QString TCellInfo::GetValueUnChecked() const
{
    return m_style ? m_style->GetValueUnChecked() : GetColumn()->GetValueUnChecked();
}

void TCellInfo::SetValueUnChecked(const QString &value)
{
    ChangeValue(
        GetValueUnChecked(), value, [&](TCellRec &rec) { rec.SetValueUnChecked(value); }, TRepaint::Yes);
}

// --- tab order (constant fallback)

int TCellInfo::GetTabNextRow() const
{
    // The column has no say in the tab order, so a cell without a record answers -1 without
    // calling GetColumn.
    return m_style ? m_style->TabNextRow : -1;
}

// The row is stored unchecked, so it may lie outside the sheet. Setting -1 on a cell without a
// record creates none, while setting 5 creates the full record, and the cell's other properties
// then come from it as well.
void TCellInfo::SetTabNextRow(int row)
{
    ChangeValue(
        GetTabNextRow(), row, [&](TCellRec &rec) { rec.TabNextRow = row; }, TRepaint::No);
}

int TCellInfo::GetTabNextCol() const
{
    return m_style ? m_style->TabNextCol : -1;
}

void TCellInfo::SetTabNextCol(int col)
{
    ChangeValue(
        GetTabNextCol(), col, [&](TCellRec &rec) { rec.TabNextCol = col; }, TRepaint::No);
}
