/*
 * Keeps the default cell format, title, name, field binding, item list and picture of one grid
 * column, and carries changes of them into the column's cells. Format setters mostly run through
 * SetBracketed or SetQuiet, which drop an equal value, store the new default and let PushToCells
 * write it into the style records that exist. Cells and axis lines are both reached through
 * m_index, so it has to match the column's present place in the sheet. Width and visibility
 * changes run in a set order: size, row refit, layout, repaint, formulas, event. The sheet must
 * outlive its columns, as they call into it throughout.
 */
#include "model/VorColumn.h"

#include "model/SheetModel.h"
#include "platform/picture/ImageList.h"
#include "platform/picture/Picture.h"
#include "platform/Prompts.h"

namespace {
// Shown by SetName when another holder has the name; %1 receives the name that was asked for.
const char16_t *const ColumnNameExists = u"名为 %1 的列已经存在";
const char16_t *const PromptCaption = u"提示";

// Upper limit for defaults whose cell fields are quint16: the margins and the combo item height.
constexpr int MaxUInt16 = 0xFFFF;
} // namespace

// --- title

TVorColumnTitle::TVorColumnTitle(TVorColumn *column, const FontData &font, TColor color)
    : m_column(column), m_font(font), m_color(color)
{
}

// The setters below come here after storing a value that differs, so assigning an equal caption,
// alignment, colour or font repaints nothing.
void TVorColumnTitle::Changed()
{
    m_column->GetSheet()->InvalidateColumnTitleBar();
}

void TVorColumnTitle::SetCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    Changed();
}

void TVorColumnTitle::SetAlignment(TAlignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    Changed();
}

void TVorColumnTitle::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    Changed();
}

void TVorColumnTitle::SetFont(const FontData &font)
{
    if (font == m_font)
        return;
    m_font = font;
    Changed();
}

// --- column

TVorColumn::TVorColumn(TSheetModel *sheet, int index)
    : m_model(sheet), m_index(index), m_picture(std::make_unique<Picture>()),
      m_title(std::make_unique<TVorColumnTitle>(this, sheet->GetFont(), sheet->GetTitleColor()))
{
    // The picture can be altered in place, without a setter of the column; this handler is how
    // such a change reaches the cells.
    m_picture->OnChange = [this] { PictureChanged(); };
    ResetDefaults();
}

// The name list holds a bare pointer to this column, so the entry has to go or a later lookup
// would return a dead object. The picture's handler captures this and is cleared before the
// members are destroyed, so that a late notification cannot enter a column being torn down.
TVorColumn::~TVorColumn()
{
    if (!m_name.isEmpty())
        m_model->ColumnNames().Delete(m_name.toUpper());
    m_picture->OnChange = nullptr;
}

// Assigns the defaults directly instead of through the setters: no cell is written and no update
// guard is opened. The back colour is the sheet's colour at the time of the call.
void TVorColumn::ResetDefaults()
{
    m_defaults = TColumnDefaults();
    m_defaults.BackColor = m_model->GetColor();
}

// --- pushing into cells

void TVorColumn::PushToCells(const std::function<void(TCellRec &)> &store)
{
    // Cells lie row by row in one list: with 5 columns, row 2 of column 3 is item 2 * 5 + 3 = 13.
    // An index outside the columns would land in a neighbouring row, hence the range test before
    // the loop.
    const int rows = m_model->GetRows();
    const int cols = m_model->GetCols();
    if (m_index < 0 || m_index >= cols)
        return;
    for (int row = 0; row < rows; ++row) {
        // Missing cells and cells without a style record are passed over; a push creates neither.
        TCellInfo *cell = m_model->GetCellList().GetItem(row * cols + m_index);
        if (cell && cell->GetStyleRecord())
            store(*cell->GetStyleRecord());
    }
}

// The default is stored before the cells are written, and the guard lives until the push is done,
// so the whole column changes inside one update. The store callback runs before this returns,
// which is why the setters may capture their arguments by reference.
template <class T>
void TVorColumn::SetBracketed(T &field, T value, const std::function<void(TCellRec &)> &store)
{
    if (field == value)
        return;
    field = value;
    TSheetModel::TUpdateGuard bracket(*m_model, TSheetModel::TUpdateGuard::TMode::End);
    PushToCells(store);
}

// Margins are 16-bit fields in the cells' records: the column keeps the value
// it can push.
void TVorColumn::SetMargin(int &field, int value, quint16 TCellRec::*cellField)
{
    // Clamped before the comparison, so a repeated 70000 is seen as the 65535 already stored and
    // does nothing. Without the clamp the cast to quint16 would wrap 70000 to 4464, and column and
    // cells would disagree.
    value = qBound(0, value, MaxUInt16);
    SetBracketed(field, value, [&](TCellRec &rec) { rec.*cellField = quint16(value); });
}

// The same steps as SetBracketed without the update guard, for values whose change needs no
// immediate repaint, such as hint, tag or cursor.
template <class T>
void TVorColumn::SetQuiet(T &field, T value, const std::function<void(TCellRec &)> &store)
{
    if (field == value)
        return;
    field = value;
    PushToCells(store);
}

// The range runs from row 0 down to EveryCell.Bottom in this one column, so editors elsewhere are
// not addressed. Callers use it before they change the default, while the cell still has the
// properties its editor was opened with.
void TVorColumn::CloseEditorIfCurrent()
{
    m_model->CloseEditors(TGridRange{0, m_index, EveryCell.Bottom, m_index});
}

void TVorColumn::SetHorAlignment(TAlignment value)
{
    SetBracketed(m_defaults.HorAlignment, value, [&](TCellRec &rec) { rec.SetFormat(fmHorAlignment, value); });
}

void TVorColumn::SetVerAlignment(TVerAlignment value)
{
    SetBracketed(m_defaults.VerAlignment, value, [&](TCellRec &rec) { rec.SetFormat(fmVerAlignment, value); });
}

void TVorColumn::SetGraphicHorAlign(TAlignment value)
{
    SetBracketed(m_defaults.GraphicHorAlign, value, [&](TCellRec &rec) { rec.SetFormat(fmGraphicHorAlign, value); });
}

void TVorColumn::SetGraphicVerAlign(TVerAlignment value)
{
    SetBracketed(m_defaults.GraphicVerAlign, value, [&](TCellRec &rec) { rec.SetFormat(fmGraphicVerAlign, value); });
}

void TVorColumn::SetValueType(TValueType value)
{
    SetBracketed(m_defaults.ValueType, value, [&](TCellRec &rec) { rec.SetFormat(fmValueType, value); });
}

void TVorColumn::SetBackColor(TColor value)
{
    SetBracketed(m_defaults.BackColor, value, [&](TCellRec &rec) { rec.BackColor = value; });
    // An editor open on a cell of the column shows what the cell now shows.
    m_model->EditedColumnChanged(m_index, TEditedProperty::BackColor);
}

void TVorColumn::SetBiasColor(TColor value)
{
    SetBracketed(m_defaults.BiasColor, value, [&](TCellRec &rec) { rec.BiasColor = value; });
}

void TVorColumn::SetBiasDirection(TBiasDirection value)
{
    SetBracketed(m_defaults.BiasDirection, value, [&](TCellRec &rec) { rec.SetStyle(stBiasDirection, value); });
}

void TVorColumn::SetBiasStyle(TPenStyle value)
{
    SetBracketed(m_defaults.BiasStyle, value, [&](TCellRec &rec) { rec.SetStyle(stBiasStyle, value); });
}

void TVorColumn::SetBiasWidth(int value)
{
    // Widths run from 0 to 3: 7 is stored as 3 and -1 as 0.
    value = qBound(0, value, 3);
    SetBracketed(m_defaults.BiasWidth, value, [&](TCellRec &rec) { rec.BiasWidth = quint8(value); });
}

void TVorColumn::SetBrushStyle(TBrushStyle value)
{
    SetBracketed(m_defaults.BrushStyle, value, [&](TCellRec &rec) { rec.SetStyle(stBrushStyle, value); });
}

void TVorColumn::SetDigits(int value)
{
    // The cell field is a quint8: 300 becomes 255 here, where the bare cast would give 44.
    value = qBound(0, value, 255);
    SetBracketed(m_defaults.Digits, value, [&](TCellRec &rec) { rec.Digits = quint8(value); });
}

void TVorColumn::SetPasswordChar(quint8 value)
{
    SetBracketed(m_defaults.PasswordChar, value, [&](TCellRec &rec) { rec.PasswordChar = value; });
    // Follows the push, so the cells' records already hold the new character when an open editor
    // is told.
    m_model->EditedColumnChanged(m_index, TEditedProperty::PasswordChar);
}

void TVorColumn::SetThousandSept(bool value)
{
    SetBracketed(m_defaults.ThousandSept, value, [&](TCellRec &rec) { rec.SetFlag(cfThousandSept, value); });
}

void TVorColumn::SetTileGraphic(bool value)
{
    SetBracketed(m_defaults.TileGraphic, value, [&](TCellRec &rec) { rec.SetFlag(cfTileGraphic, value); });
}

void TVorColumn::SetStretch(bool value)
{
    SetBracketed(m_defaults.Stretch, value, [&](TCellRec &rec) { rec.SetFlag(cfStretch, value); });
}

void TVorColumn::SetStretchFine(bool value)
{
    SetBracketed(m_defaults.StretchFine, value, [&](TCellRec &rec) { rec.SetFlag(cfStretchFine, value); });
}

void TVorColumn::SetTransparent(bool value)
{
    SetBracketed(m_defaults.Transparent, value, [&](TCellRec &rec) { rec.SetFlag(cfTransparent, value); });
}

void TVorColumn::SetTransparentColor(TColor value)
{
    SetBracketed(m_defaults.TransparentColor, value, [&](TCellRec &rec) { rec.TransparentColor = value; });
}

void TVorColumn::SetVerticalText(bool value)
{
    SetBracketed(m_defaults.VerticalText, value, [&](TCellRec &rec) { rec.SetFlag(cfVerticalText, value); });
}

void TVorColumn::SetWordWrap(bool value)
{
    SetBracketed(m_defaults.WordWrap, value, [&](TCellRec &rec) { rec.SetFlag(cfWordWrap, value); });
}

void TVorColumn::SetTrimZero(bool value)
{
    SetBracketed(m_defaults.TrimZero, value, [&](TCellRec &rec) { rec.SetStyleFlag(csTrimZero, value); });
}

void TVorColumn::SetShrinkToFit(bool value)
{
    SetBracketed(m_defaults.ShrinkToFit, value, [&](TCellRec &rec) { rec.SetStyleFlag(csShrinkToFit, value); });
}

// The angle is kept as given; no range is applied and 360 is not folded to 0.
void TVorColumn::SetFontAngle(int degrees)
{
    SetBracketed(m_defaults.FontAngle, degrees, [&](TCellRec &rec) { rec.FontAngle = degrees; });
}

void TVorColumn::SetVerticalTextSpace(int pixels)
{
    SetBracketed(m_defaults.VerticalTextSpace, pixels, [&](TCellRec &rec) { rec.VerticalTextSpace = pixels; });
}

void TVorColumn::SetTextLMargin(int value)
{
    SetMargin(m_defaults.TextLMargin, value, &TCellRec::TextLMargin);
}

void TVorColumn::SetTextTMargin(int value)
{
    SetMargin(m_defaults.TextTMargin, value, &TCellRec::TextTMargin);
}

void TVorColumn::SetTextRMargin(int value)
{
    SetMargin(m_defaults.TextRMargin, value, &TCellRec::TextRMargin);
}

void TVorColumn::SetTextBMargin(int value)
{
    SetMargin(m_defaults.TextBMargin, value, &TCellRec::TextBMargin);
}

void TVorColumn::SetGraphicLMargin(int value)
{
    SetMargin(m_defaults.GraphicLMargin, value, &TCellRec::GraphicLMargin);
}

void TVorColumn::SetGraphicTMargin(int value)
{
    SetMargin(m_defaults.GraphicTMargin, value, &TCellRec::GraphicTMargin);
}

void TVorColumn::SetGraphicRMargin(int value)
{
    SetMargin(m_defaults.GraphicRMargin, value, &TCellRec::GraphicRMargin);
}

void TVorColumn::SetGraphicBMargin(int value)
{
    SetMargin(m_defaults.GraphicBMargin, value, &TCellRec::GraphicBMargin);
}

void TVorColumn::SetValueChecked(const QString &value)
{
    SetBracketed(m_defaults.ValueChecked, value, [&](TCellRec &rec) { rec.SetValueChecked(value); });
}

void TVorColumn::SetValueUnChecked(const QString &value)
{
    SetBracketed(m_defaults.ValueUnChecked, value, [&](TCellRec &rec) { rec.SetValueUnChecked(value); });
}

void TVorColumn::SetImageIndex(int value)
{
    // Without images an index change shows nothing: no repaint.
    const TImageList *images = m_model->GetImages();
    // Both branches store the index and write it to the cells, so it is already in place if images
    // are assigned later.
    if (images && images->Count() > 0)
        SetBracketed(m_defaults.ImageIndex, value, [&](TCellRec &rec) { rec.ImageIndex = value; });
    else
        SetQuiet(m_defaults.ImageIndex, value, [&](TCellRec &rec) { rec.ImageIndex = value; });
}

void TVorColumn::SetComboItemHeight(int value)
{
    value = qBound(0, value, MaxUInt16);
    SetQuiet(m_defaults.ComboItemHeight, value, [&](TCellRec &rec) { rec.ComboItemHeight = quint16(value); });
}

void TVorColumn::SetCursor(TCursor value)
{
    SetQuiet(m_defaults.Cursor, value, [&](TCellRec &rec) { rec.Cursor = value; });
}

void TVorColumn::SetHint(const QString &value)
{
    SetQuiet(m_defaults.Hint, value, [&](TCellRec &rec) { rec.SetHint(value); });
}

void TVorColumn::SetIncrement(long double value)
{
    SetQuiet(m_defaults.Increment, value, [&](TCellRec &rec) { rec.SetIncrement(value); });
}

void TVorColumn::SetMask(const QString &value)
{
    SetQuiet(m_defaults.Mask, value, [&](TCellRec &rec) { rec.SetMask(value); });
    m_model->EditedColumnChanged(m_index, TEditedProperty::Mask);
}

void TVorColumn::SetMaxLength(int value)
{
    // Negative lengths become 0; there is no upper limit.
    value = qMax(0, value);
    SetQuiet(m_defaults.MaxLength, value, [&](TCellRec &rec) { rec.MaxLength = value; });
    m_model->EditedColumnChanged(m_index, TEditedProperty::MaxLength);
}

void TVorColumn::SetPrintable(bool value)
{
    SetQuiet(m_defaults.Printable, value, [&](TCellRec &rec) { rec.SetStyleFlag(csPrintable, value); });
}

void TVorColumn::SetPrintCurrencyLine(bool value)
{
    SetQuiet(m_defaults.PrintCurrencyLine, value, [&](TCellRec &rec) { rec.SetStyleFlag(csPrintCurrencyLine, value); });
}

void TVorColumn::SetTag(const QString &value)
{
    SetQuiet(m_defaults.Tag, value, [&](TCellRec &rec) { rec.SetTag(value); });
}

// The equality test is made here as well as in SetQuiet, because otherwise assigning the same
// value would close an open editor for nothing. SetFixCell and SetDirectInput follow the same
// pattern.
void TVorColumn::SetReadOnly(bool value)
{
    if (value == m_defaults.ReadOnly)
        return;
    CloseEditorIfCurrent();
    SetQuiet(m_defaults.ReadOnly, value, [&](TCellRec &rec) { rec.SetFlag(cfReadOnly, value); });
}

void TVorColumn::SetFixCell(bool value)
{
    if (value == m_defaults.FixCell)
        return;
    CloseEditorIfCurrent();
    SetQuiet(m_defaults.FixCell, value, [&](TCellRec &rec) { rec.SetFlag(cfFixCell, value); });
}

void TVorColumn::SetDirectInput(bool value)
{
    if (value == m_defaults.DirectInput)
        return;
    CloseEditorIfCurrent();
    SetQuiet(m_defaults.DirectInput, value, [&](TCellRec &rec) { rec.SetFlag(cfDirectInput, value); });
}

// --- others

void TVorColumn::SetAutoHeight(bool value)
{
    if (value == m_defaults.AutoHeight)
        return;
    // Kept in the column alone: no cell record is written, and the grid is repainted instead.
    m_defaults.AutoHeight = value;
    m_model->InvalidateGrid();
}

void TVorColumn::SetFormulaType(TFormulaType value)
{
    if (value == m_defaults.FormulaType)
        return;
    // Stored before the regrouping starts, so that the regrouping can see the new type; the cells'
    // records are not touched.
    m_defaults.FormulaType = value;
    m_model->DataMutation().Regroup();
}

// Works in two passes, since the old types are lost once the default and the records change. The
// first pass notes each existing cell with its type, the second writes the new type and converts
// the text where the type really differs.
void TVorColumn::SetCellType(TCellType value)
{
    if (value == m_defaults.CellType)
        return;
    CloseEditorIfCurrent();
    TSheetModel::TUpdateGuard bracket(*m_model, TSheetModel::TUpdateGuard::TMode::End);
    const int rows = m_model->GetRows();
    const int cols = m_model->GetCols();
    std::vector<std::pair<TCellInfo *, TCellType>> cells;
    if (m_index >= 0 && m_index < cols) {
        for (int row = 0; row < rows; ++row) {
            // Cells without a style record are listed too; they get nothing written, but their
            // type is read again after the default has changed.
            if (TCellInfo *cell = m_model->GetCellList().GetItem(row * cols + m_index))
                cells.emplace_back(cell, cell->GetCellType());
        }
    }
    m_defaults.CellType = value;
    // Only the cells whose type changes convert their text: a cell that was
    // rich text already keeps its formatting.
    for (auto [cell, oldType] : cells) {
        if (TCellRec *rec = cell->GetStyleRecord())
            rec->SetFormat(fmCellType, value);
        // Asked of the cell instead of assumed to be value, so the conversion follows the type the
        // cell actually reports.
        const TCellType newType = cell->GetCellType();
        if (newType != oldType)
            cell->ConvertTextForCellType(oldType, newType);
    }
}

// There is no equality test: setting the same name again checks the binding against the current
// data set once more. Within an update the repaint is left out, but the columns are marked as set
// by the user in either case.
void TVorColumn::SetFieldName(const QString &name)
{
    m_fieldName = name;
    const TGridDataBinding &seam = m_model->DataBinding();
    m_fieldBound = seam.HasActiveDataSet() && seam.HasField(name);
    if (m_model->GetUpdateCount() == 0)
        m_model->InvalidateGrid();
    m_model->SetColumnsSetByUser(true);
}

// Names are unique without regard to case, because the list is keyed by the upper-case form: "Qty"
// and "QTY" share the key "QTY". The column itself keeps the spelling it was given. A refused name
// leaves both the list and m_name as they were.
void TVorColumn::SetName(const QString &name)
{
    if (name == m_name)
        return;
    TNameList &names = m_model->ColumnNames();
    if (!name.isEmpty()) {
        const QString key = name.toUpper();
        if (auto *holder = static_cast<TVorColumn *>(names.Find(key))) {
            if (!m_model->GetLoading()) {
                m_model->GridMessageBox(QString::fromUtf16(ColumnNameExists).arg(name),
                                        QString::fromUtf16(PromptCaption), MB_OK | MB_ICONINFORMATION);
                return;
            }
            // While a template is read the later column takes the name over;
            // the holder drops it through its own setter and its index entry.
            holder->SetName(QString());
        }
        if (!m_name.isEmpty())
            names.Delete(m_name.toUpper());
        names.Add(key, this);
    } else {
        // The old name cannot be empty here: an empty new name that equalled it has already
        // returned above.
        names.Delete(m_name.toUpper());
    }
    m_name = name;
}

void TVorColumn::SetItems(const QStringList &items)
{
    if (items == m_items)
        return;
    // Has to precede ItemsChanged, which hands m_items to the cells.
    m_items = items;
    ItemsChanged();
}

// During loading or under m_changeLock the column keeps its new list but the cells are left alone.
// Otherwise the list goes to the cells that already have items. The push scope is declared after
// the update guard and so ends before it.
void TVorColumn::ItemsChanged()
{
    if (m_changeLock || m_model->GetLoading())
        return;
    TSheetModel::TUpdateGuard bracket(*m_model, TSheetModel::TUpdateGuard::TMode::End);
    TReentryGuard::TScope pushing(m_model->ColumnPushGuard());
    const int rows = m_model->GetRows();
    const int cols = m_model->GetCols();
    for (int row = 0; row < rows && m_index < cols; ++row) {
        TCellInfo *cell = m_model->GetCellList().GetItem(row * cols + m_index);
        if (cell && cell->HasItems())
            cell->SetItems(m_items);
    }
}

// Runs from the picture's OnChange and mirrors ItemsChanged: only cells that already have a
// graphic take the column's picture, so a change does not put pictures into plain cells.
void TVorColumn::PictureChanged()
{
    if (m_changeLock || m_model->GetLoading())
        return;
    TSheetModel::TUpdateGuard bracket(*m_model, TSheetModel::TUpdateGuard::TMode::End);
    TReentryGuard::TScope pushing(m_model->ColumnPushGuard());
    const int rows = m_model->GetRows();
    const int cols = m_model->GetCols();
    for (int row = 0; row < rows && m_index < cols; ++row) {
        TCellInfo *cell = m_model->GetCellList().GetItem(row * cols + m_index);
        if (cell && cell->HasGraphic())
            cell->SetGraphic(*m_picture);
    }
}

// --- width and visibility
//
// The sizes live in the sheet's column axis at the column's index.

const TAxisLine &TVorColumn::SizeLine() const
{
    return m_model->ColAxis().Line(m_index);
}

int TVorColumn::GetWidth() const
{
    return SizeLine().Size;
}
double TVorColumn::GetPhyWidth() const
{
    return SizeLine().Units;
}
// The pixel width that survives hiding: SetVisible sets the current size to 0 and leaves this one
// alone.
int TVorColumn::GetStoredWidth() const
{
    return SizeLine().StoredSize;
}
double TVorColumn::GetSavedPhyWidth() const
{
    return SizeLine().SavedUnits;
}
int TVorColumn::GetRightEdge() const
{
    return m_model->ColAxis().Edge(m_index);
}
bool TVorColumn::GetVisible() const
{
    return SizeLine().Visible;
}

// Replaces the whole axis line at once. Unlike SetWidth and SetVisible, this method starts no row
// refit or formula recalculation and raises no event.
void TVorColumn::SetSizes(int width, int storedWidth, double phyWidth, double savedPhyWidth, bool visible)
{
    m_model->ColAxis().SetLine(m_index, TAxisLine{width, storedWidth, phyWidth, savedPhyWidth, visible});
}

void TVorColumn::SetWidth(int pixels)
{
    if (pixels == GetWidth() || !m_model->Alive())
        return;
    // The units are written into the raw line, but the pixel size is left to ApplyWidth: had it
    // been set here, ApplyWidth would find the width unchanged and return early. A negative width
    // counts as 0 units.
    TAxisLine &line = m_model->ColAxis().RawLine(m_index);
    line.Units = line.SavedUnits = pixels < 0 ? 0 : m_model->PixelsToUnitsX(pixels);
    ApplyWidth(pixels);
}

// Units are stored even when they come to the same number of pixels; ApplyWidth then returns at
// once and the finer value is still kept. Anything not above 0, NaN included, becomes 0.
void TVorColumn::SetPhyWidth(double units)
{
    TAxisLine &line = m_model->ColAxis().RawLine(m_index);
    line.Units = line.SavedUnits = units > 0 ? units : 0;
    ApplyWidth(m_model->UnitsToPixelsX(line.Units));
}

// Returns the sheet's answer on whether rows were refitted; callers then repaint the whole grid,
// as a repaint of the columns alone would not cover moved rows.
bool TVorColumn::RefitRows()
{
    // A column closed to nothing no longer sizes its rows: every row is
    // fitted again at once, the rows out of view too (pagination counts
    // them, and they are painted only when scrolled to). A template being
    // read keeps the heights it stores: its cells are not even there yet.
    if (m_model->GetLoading())
        return false;
    return m_model->AutoFitRowsOfColumn(m_index);
}

// Formulas are recalculated only when the width crosses zero. From 80 to 60 there is no refit and
// no recalculation; from 80 to 0 there are both; from 0 to 80 the formulas run again without a
// refit.
void TVorColumn::ApplyWidth(int pixels)
{
    if (pixels == GetWidth() || !m_model->Alive())
        return;
    const bool wasZero = GetWidth() == 0;
    // Done while the old width still holds, before the axis takes the new size.
    m_model->TakeOffFocusLook();
    m_model->ColAxis().SetPixelSize(m_index, pixels);
    const bool refitted = GetWidth() == 0 && RefitRows();
    // The column's left edge stays where it was: the repaint starts there,
    // unless rows changed their heights.
    m_model->RecalcColLayout(m_index);
    if (refitted)
        m_model->InvalidateGrid();
    if (wasZero != (GetWidth() == 0))
        m_model->RecalcFormulas(false);
    // Raised last, when sizes, layout and formulas are settled, and not while a template is
    // loading.
    if (!m_model->GetLoading() && m_model->Events().OnColWidthChanged)
        m_model->Events().OnColWidthChanged(m_model->Sender(), m_index);
}

// In pixel mode hiding 80 pixels gives Size 0 with StoredSize still 80, and showing copies the 80
// back. In the other unit types showing restores Units from SavedUnits and computes the pixels
// afresh, so the present scale applies.
void TVorColumn::SetVisible(bool visible)
{
    if (visible == GetVisible())
        return;
    m_model->CloseEditors();
    TAxisLine &line = m_model->ColAxis().RawLine(m_index);
    const bool wasZero = line.Size == 0;
    line.Visible = visible;
    if (m_model->GetUnitType() == utPixel) {
        line.Size = visible ? line.StoredSize : 0;
    } else {
        // The unit size decides; a hidden column keeps the pixels it will
        // be shown with, so that its width still reads while it is hidden.
        line.Units = visible ? line.SavedUnits : 0;
        if (visible)
            line.Size = line.StoredSize = m_model->UnitsToPixelsX(line.Units);
        else
            line.Size = 0;
    }
    // The size was written straight into the raw line, so the positions are recomputed before the
    // row refit and the layout that follow.
    m_model->RecalcPositions(TAxisKind::Cols, m_index);
    const bool refitted = !visible && RefitRows();
    m_model->RecalcColLayout(m_index - 1);
    if (refitted)
        m_model->InvalidateGrid();
    // A column whose stored width is 0 stays at 0 when shown, so no formulas run; the visibility
    // event is still raised.
    if (wasZero != (line.Size == 0))
        m_model->RecalcFormulas(false);
    if (!m_model->GetLoading() && m_model->Events().OnColVisibleChanged)
        m_model->Events().OnColVisibleChanged(m_model->Sender(), m_index);
}
// Repeats the binding test of SetFieldName for the name already held, for use when the data set
// has changed. It neither repaints nor marks the columns as set by the user.
void TVorColumn::RebindField()
{
    const TGridDataBinding &seam = m_model->DataBinding();
    m_fieldBound = seam.HasActiveDataSet() && seam.HasField(m_fieldName);
}
