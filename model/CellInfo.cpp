/*
 * Implements a sheet cell that creates its parts late: a style record with format and value, and a
 * companion block with font, items, picture and other extras. Some getters fall back to the column
 * or to a fixed default while a part is absent; others copy the column's or sheet's default into
 * the cell on first use. Most changes to what is drawn end in CellChanged, which repaints unless
 * the sheet is in an update, and font changes are also passed to an open editor.
 */
#include "model/CellInfo.h"

#include "model/Formula_p.h"
#include "model/SheetModel.h"
#include "platform/picture/Picture.h"

TCellInfo::TCellInfo(TSheetModel *sheet, int row, int col) : m_model(sheet), m_row(row), m_col(col) {}

TCellInfo::~TCellInfo()
{
    // The name leaves the sheet's index before the record that holds it goes,
    // and the cell leaves the merge and formula lists before its companions are
    // freed, so that no list of the sheet ever points at a half-destroyed cell.
    if (m_style) {
        if (!m_style->GetName().isEmpty() && m_model)
            m_model->CellNames().Delete(m_style->GetName().toUpper());
        m_style.reset();
    }
    if (m_model) {
        m_model->Merges().Remove(this);
        m_model->Formulas().Remove(this);
        // The position is reported as changed only after the cell has left the formula list.
        m_model->Formulas().OperandChanged(m_row, m_col);
    }
    if (m_more) {
        m_more->Font.reset();
        m_more->Items.reset();
        if (m_more->Graphic) {
            // The handler points back at this cell, so it is unhooked before the picture goes; a
            // late notification would otherwise run on a cell being destroyed.
            m_more->Graphic->OnChange = nullptr;
            m_more->Graphic.reset();
        }
        m_more->RichText.reset();
        m_more.reset();
    }
}

// The cell stays within one small heap block; the rest lives in the
// companions' block and the style record.
static_assert(sizeof(TCellInfo) <= 56, "the cell grew");

TCellInfo::TCompanions &TCellInfo::Companions()
{
    if (!m_more)
        m_more = std::make_unique<TCompanions>();
    return *m_more;
}

void TCellInfo::SetUserData(qint32 value)
{
    // A zero does not create the block just to be stored, but it is written when the block exists,
    // so that it replaces an earlier value.
    if (m_more || value != 0)
        Companions().UserData = value;
}

void TCellInfo::SetMinAutoHeight(int pixels)
{
    if (m_more || pixels != 0)
        Companions().MinAutoHeight = pixels;
}

TVorColumn *TCellInfo::GetColumn() const
{
    // The sheet keeps positions and columns in step: a cell outside them is
    // a broken invariant, reported as the lists report a bad index.
    TVorColumn *column = m_model->GetColumn(m_col);
    if (!column)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(m_col));
    return column;
}

void TCellInfo::EnsureCellStyle()
{
    if (m_style)
        return;
    // The record must exist before it is filled: InitStyleFromColumn returns at once without one.
    m_style = std::make_unique<TCellRec>();
    InitStyleFromColumn();
}

// Takes ownership of a ready record as it stands, with no column defaults filled in. The cell must
// not have a record yet, which is asserted in debug builds only.
void TCellInfo::AdoptStyleRecord(std::unique_ptr<TCellRec> record)
{
    Q_ASSERT(!m_style);
    m_style = std::move(record);
}

TCellType TCellInfo::InitialCellType() const
{
    const TVorColumn *column = GetColumn();
    const TGridDataBinding &seam = m_model->DataBinding();
    // A master field at the position goes before the column's detail field. If the master field is
    // neither Boolean nor DateTime, the column's own cell type applies, even where its detail
    // field is Boolean.
    TDataFieldKind kind = seam.MasterFieldKind(m_row, m_col);
    if (kind == TDataFieldKind::None && seam.IsDetailDataCell(m_row, m_col))
        kind = seam.ColumnFieldKind(m_col);
    switch (kind) {
    case TDataFieldKind::Boolean:
        return ctCheckBox;
    case TDataFieldKind::DateTime:
        return ctDate;
    default:
        return column->GetCellType();
    }
}

void TCellInfo::InitStyleFromColumn()
{
    if (!m_style)
        return;
    const TVorColumn *column = GetColumn();
    TCellRec &rec = *m_style;
    // Everything the record held, its value and merge fields included, is dropped here before the
    // column's settings are copied in.
    rec = TCellRec();

    rec.CellFlags = cfBottomLine | cfLeftLine | cfTopLine | cfRightLine | cfShown;
    rec.SetFlag(cfVerticalText, column->GetVerticalText());
    rec.SetFlag(cfFixCell, column->GetFixCell());
    rec.SetFlag(cfReadOnly, column->GetReadOnly());
    rec.SetFlag(cfThousandSept, column->GetThousandSept());
    rec.SetFlag(cfDirectInput, column->GetDirectInput());
    rec.SetFlag(cfTileGraphic, column->GetTileGraphic());
    rec.SetFlag(cfStretch, column->GetStretch());
    rec.SetFlag(cfStretchFine, column->GetStretchFine());
    rec.SetFlag(cfTransparent, column->GetTransparent());
    rec.SetFlag(cfAutoHeight, column->GetAutoHeight());
    rec.SetFlag(cfWordWrap, column->GetWordWrap());

    rec.SetFormat(fmHorAlignment, column->GetHorAlignment());
    rec.SetFormat(fmVerAlignment, column->GetVerAlignment());
    rec.SetFormat(fmGraphicHorAlign, column->GetGraphicHorAlign());
    rec.SetFormat(fmGraphicVerAlign, column->GetGraphicVerAlign());
    rec.SetFormat(fmValueType, column->GetValueType());
    // The type does not come straight from the column, because a bound Boolean or date field
    // overrides it.
    rec.SetFormat(fmCellType, InitialCellType());
    rec.SetFormat(fmTopFrameStyle, psSolid);
    rec.SetFormat(fmLeftFrameStyle, psSolid);
    rec.SetFormat(fmRightFrameStyle, psSolid);

    // The bottom frame's style goes through SetStyle, unlike the other three sides, which go
    // through SetFormat.
    rec.SetStyle(stBottomFrameStyle, psSolid);
    rec.SetStyle(stBiasStyle, column->GetBiasStyle());
    rec.SetStyle(stBrushStyle, column->GetBrushStyle());
    rec.SetStyle(stBiasDirection, column->GetBiasDirection());
    rec.SetStyleFlag(csTrimZero, column->GetTrimZero());
    rec.SetStyleFlag(csShrinkToFit, column->GetShrinkToFit());
    rec.SetStyleFlag(csPrintable, column->GetPrintable());
    rec.SetStyleFlag(csPrintCurrencyLine, column->GetPrintCurrencyLine());

    // The column keeps its values within the record's ranges.
    rec.PasswordChar = column->GetPasswordChar();
    // These casts do not check: 256 would be stored as 0, so a wider range in the column needs a
    // wider field in the record.
    rec.Digits = quint8(column->GetDigits());
    rec.BiasWidth = quint8(column->GetBiasWidth());
    rec.LeftFrameWidth = rec.BottomFrameWidth = rec.RightFrameWidth = rec.TopFrameWidth = 1;

    rec.Cursor = column->GetCursor();
    rec.BackColor = column->GetBackColor();
    rec.BiasColor = column->GetBiasColor();
    rec.TransparentColor = column->GetTransparentColor();
    rec.MaxLength = column->GetMaxLength();
    rec.ComboItemHeight = quint16(column->GetComboItemHeight());
    rec.TextLMargin = quint16(column->GetTextLMargin());
    rec.TextTMargin = quint16(column->GetTextTMargin());
    rec.TextRMargin = quint16(column->GetTextRMargin());
    rec.TextBMargin = quint16(column->GetTextBMargin());
    rec.GraphicLMargin = quint16(column->GetGraphicLMargin());
    rec.GraphicTMargin = quint16(column->GetGraphicTMargin());
    rec.GraphicRMargin = quint16(column->GetGraphicRMargin());
    rec.GraphicBMargin = quint16(column->GetGraphicBMargin());
    rec.ImageIndex = column->GetImageIndex();
    rec.SetIncrement(column->GetIncrement());
    rec.SetMask(column->GetMask());
    rec.SetHint(column->GetHint());
    rec.SetTag(column->GetTag());
    rec.SetValueChecked(column->GetValueChecked());
    rec.SetValueUnChecked(column->GetValueUnChecked());
    rec.FontAngle = column->GetFontAngle();
    rec.VerticalTextSpace = column->GetVerticalTextSpace();

    rec.Rows = rec.Cols = 1;
    // No merge master; 0 could not say so, being a valid line index. The same holds for the item
    // and the tab target below.
    rec.MergeMasterRow = rec.MergeMasterCol = -1;
    rec.ItemIndex = -1;
    rec.TabNextRow = rec.TabNextCol = -1;
    // The same integer 0 that GetCellValue answers without a record, so creating the record does
    // not change the value read.
    rec.Value = Variant::FromInteger(0);
}

void TCellInfo::SetMergeMark(bool on)
{
    // An unchanged mark returns before EnsureCellStyle and so costs no style record.
    if (GetMergeMark() == on)
        return;
    EnsureCellStyle();
    m_style->SetFlag(cfMergeMark, on);
}

void TCellInfo::SetNumericResult(bool value)
{
    if (GetNumericResult() == value)
        return;
    EnsureCellStyle();
    m_style->SetStyleFlag(csNumericResult, value);
}

Variant TCellInfo::GetCellValue() const
{
    return m_style ? m_style->Value.ToVariant() : Variant::FromInteger(0);
}

// --- companions

const FontData &TCellInfo::GetFont()
{
    // The sheet's font is copied on the first call only; after that the cell answers with its own
    // copy, which is not refreshed here.
    if (!FontPtr())
        Companions().Font = std::make_unique<FontData>(m_model->GetFont());
    return *m_more->Font;
}

void TCellInfo::SetFont(const FontData &font)
{
    // GetFont does more than compare: it makes sure that the cell has its own font, which the
    // assignment below dereferences.
    if (GetFont() == font)
        return;
    *m_more->Font = font;
    FontChanged();
}

void TCellInfo::FontChanged()
{
    if (m_model->GetLoading())
        return;
    CellChanged();
    EditorFollows(TEditedProperty::Font);
}

const QStringList &TCellInfo::GetItems()
{
    if (!ItemsPtr())
        Companions().Items = std::make_unique<QStringList>(GetColumn()->GetItems());
    return *m_more->Items;
}

const QStringList &TCellInfo::ShownItems() const
{
    // Unlike GetItems, this creates no copy: a cell without its own items hands out a reference to
    // the column's list.
    return ItemsPtr() ? *ItemsPtr() : GetColumn()->GetItems();
}

void TCellInfo::SetItems(const QStringList &items)
{
    // As in SetFont, the getter creates the list that is assigned to below, even when the lists
    // turn out equal.
    if (GetItems() == items)
        return;
    *m_more->Items = items;
    ItemsChanged();
}

void TCellInfo::ItemsChanged()
{
    const TCellType type = GetCellType();
    // The old index could now point at another text or past the end of the list, so a combo loses
    // its choice. A radio button is repainted but keeps its index.
    if (type == ctCombo && m_style)
        m_style->ItemIndex = -1;
    if (type == ctCombo || type == ctRadioButton)
        CellChanged();
}

int TCellInfo::IndexOfItem(const QStringList &items, const QString &text)
{
    // The first match wins: "red" in a list of "Red" and "RED" gives 0.
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Picture &TCellInfo::GetGraphic()
{
    if (!GraphicPtr()) {
        auto graphic = std::make_unique<Picture>();
        graphic->Assign(GetColumn()->GetPicture());
        // Hooked after Assign, so that filling the copy from the column does not count as a change
        // of the cell. The handler keeps this cell's address, so the cell must not move in memory
        // while the picture lives.
        graphic->OnChange = [this] { PictureChanged(); };
        Companions().Graphic = std::move(graphic);
    }
    return *m_more->Graphic;
}

void TCellInfo::SetGraphic(const Picture &picture)
{
    Picture &own = GetGraphic();
    // Passing the cell's own picture skips the copy but still repaints below.
    if (&own != &picture) {
        // The assignment's own notification would repaint a second time.
        own.OnChange = nullptr;
        struct Rehook
        {
            TCellInfo *Cell;
            ~Rehook()
            {
                // Runs when the block is left, also when Assign throws, so the picture never stays
                // without its handler.
                Cell->m_more->Graphic->OnChange = [cell = Cell] { cell->PictureChanged(); };
            }
        } rehook{this};
        own.Assign(picture);
    }
    CellChanged();
}

void TCellInfo::PictureChanged()
{
    if (!m_model->GetLoading())
        CellChanged();
}

// --- editor, selection, repaint

void TCellInfo::HideEditorIfCurrent()
{
    m_model->CloseEditors(TGridRange{m_row, m_col, m_row, m_col});
}

void TCellInfo::EditorFollows(TEditedProperty property)
{
    // Only an open editor matters here; whether it stands on this cell is for the sheet to decide
    // from the position.
    if (m_model->HasOpenEditor())
        m_model->EditedCellChanged(m_row, m_col, property);
}

void TCellInfo::CellChanged()
{
    // During an update nothing is invalidated and nothing is noted here for later, so the repaint
    // has to come from elsewhere once the update ends.
    if (m_model->GetUpdateCount() == 0) {
        m_model->InvalidateCellSpan(m_row, m_col);
        RepaintTableEdges();
    }
}

void TCellInfo::EvaluateCellFormula()
{
    m_model->Formulas().Evaluate(this);
}

bool TCellInfo::IsInFormulaList() const
{
    const TCellFormula *record = FormulaRecord();
    return record && record->Listed;
}

void TCellInfo::MarkInFormulaList(bool listed)
{
    // Unlisting a cell without a formula record creates none; an existing record stays and only
    // its Listed mark is cleared.
    if (listed || FormulaRecord())
        EnsureFormulaRecord().Listed = listed;
}
