/*
 * Keeps the attribute defaults, name, title and size of a sheet column and carries each change to
 * the places that depend on it. An attribute setter stores the value in the column first, then
 * pushes it into the cells that have a style record; cells without one read the column itself.
 * Some setters wrap the push in an update bracket so that the sheet repaints, others push quietly.
 * Pick list and picture take a separate path under a shared lock and reach only cells that own
 * such content. Width and visibility changes rebuild the column positions before any event is
 * raised.
 */
#include "grid/VorColumn.h"

#include "grid/VorGrids.h"
#include "platform/Picture.h"
#include "platform/Prompts.h"

#include <mutex>

namespace {
// %1 receives the name as the caller wrote it, not the upper-case key used for the lookup.
const char16_t *const ColumnNameExists = u"名为 %1 的列已经存在";
const char16_t *const PromptCaption = u"提示";

// Upper bound for values narrowed to quint16; without the clamp 65536 would wrap to 0 in the cell
// record.
constexpr int MaxUInt16 = 0xFFFF;
} // namespace

// --- title

TVorColumnTitle::TVorColumnTitle(TVorColumn *column, const FontData &font, TColor color)
    : m_column(column), m_font(font), m_color(color)
{
}

// A title has no grid pointer of its own and reaches the sheet through its column, so the column
// must outlive it.
void TVorColumnTitle::Changed()
{
    m_column->GetGrid()->InvalidateColumnTitleBar();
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

TVorColumn::TVorColumn(TCustomVorGrid *grid)
    : m_grid(grid), m_picture(std::make_unique<Picture>()),
      m_title(std::make_unique<TVorColumnTitle>(this, grid->GetFont(), grid->GetTitleColor()))
{
    // The picture is handed out by reference through GetPicture(), so a change made in place is
    // noticed only through this callback.
    m_picture->OnChange = [this] { PictureChanged(); };
    // Needs m_grid already set, because the background default is read from the sheet.
    ResetDefaults();
}

TVorColumn::~TVorColumn()
{
    // The name index holds a raw pointer to this column, so an entry left behind would dangle. The
    // grid and its index must therefore still exist when a column is destroyed.
    if (!m_name.isEmpty())
        m_grid->m_columnNames->Delete(m_name.toUpper());
    // The callback captures this; clearing it keeps a late notification from entering a column
    // that is being torn down.
    m_picture->OnChange = nullptr;
}

// Assigns the fields directly instead of calling the setters: existing style records keep their
// values, no text is converted, nothing is regrouped and no repaint is requested. The literals
// repeat the initialisers in the class, so a changed default has to be changed in both places.
void TVorColumn::ResetDefaults()
{
    m_autoHeight = false;
    m_wordWrap = false;
    m_verticalText = false;
    m_thousandSept = true;
    m_directInput = true;
    m_readOnly = false;
    m_fixCell = false;
    m_tileGraphic = false;
    m_stretch = false;
    m_stretchFine = false;
    m_transparent = false;
    m_passwordChar = 0;
    m_increment = 1.0L;
    m_imageIndex = -1;
    m_digits = 2;
    m_comboItemHeight = 13;
    m_biasWidth = 1;
    m_maxLength = 0;
    m_mask.clear();
    m_hint.clear();
    m_horAlignment = taLeftJustify;
    m_graphicHorAlign = taCenter;
    m_biasDirection = bdDown;
    m_brushStyle = bsSolid;
    m_cellType = ctEdit;
    m_transparentColor = 0;
    // The one default that depends on the sheet; the initialiser in the class is plain white.
    m_backColor = m_grid->GetColor();
    m_cursor = crDefault;
    m_biasStyle = psSolid;
    m_valueType = vtString;
    m_graphicVerAlign = vtaCenter;
    m_verAlignment = vtaCenter;
    m_graphicLMargin = 4;
    m_graphicRMargin = 4;
    m_textBMargin = 2;
    m_textTMargin = 2;
    m_graphicTMargin = 2;
    m_graphicBMargin = 2;
    m_textLMargin = 3;
    m_textRMargin = 4;
    m_biasColor = 0;
    m_tag.clear();
    m_formulaType = ftNone;
    m_valueUnChecked.clear();
    m_valueChecked.clear();
    m_trimZero = false;
    m_fontAngle = 0;
    m_shrinkToFit = false;
    m_printable = true;
    m_printCurrencyLine = true;
    m_verticalTextSpace = 3;
}

// --- pushing into cells

void TVorColumn::PushToCells(const std::function<void(TCellRec &)> &store)
{
    // Cells lie row after row in one flat list, so the column's cell in a row is at row * cols +
    // m_index: with 5 columns, column 2 of row 3 is item 17.
    const int rows = m_grid->GetRows();
    const int cols = m_grid->GetCols();
    // An index outside the row would address a cell of another column: with 5 columns, index 5 in
    // row 0 is the first cell of row 1.
    if (m_index < 0 || m_index >= cols)
        return;
    for (int row = 0; row < rows; ++row) {
        TCellInfo *cell = m_grid->GetCellList().GetItem(row * cols + m_index);
        if (cell && cell->GetStyleRecord())
            store(*cell->GetStyleRecord());
    }
}

// Template behind the setters that repaint. An unchanged value returns early, so setting the same
// value again does not overwrite cells that were given a different one individually.
template <class T>
void TVorColumn::SetBracketed(T &field, T value, const std::function<void(TCellRec &)> &store)
{
    if (field == value)
        return;
    // Stored before the bracket closes, since cells without a style record take the new value from
    // here when they are painted.
    field = value;
    TCustomVorGrid::TUpdateGuard bracket(*m_grid, TCustomVorGrid::TUpdateGuard::End);
    PushToCells(store);
}

// Margins are 16-bit fields in the cells' records: the column keeps the value
// it can push.
void TVorColumn::SetMargin(int &field, int value, quint16 TCellRec::*cellField)
{
    // Clamped before the comparison in SetBracketed, so field and records hold the same number: -5
    // becomes 0 and 70000 becomes 65535. A second call with 70000 then counts as unchanged.
    value = qBound(0, value, MaxUInt16);
    SetBracketed(field, value, [&](TCellRec &rec) { rec.*cellField = quint16(value); });
}

// Same order and same early return as SetBracketed, but without the bracket, for attributes whose
// change needs no repaint.
template <class T>
void TVorColumn::SetQuiet(T &field, T value, const std::function<void(TCellRec &)> &store)
{
    if (field == value)
        return;
    field = value;
    PushToCells(store);
}

// Callers run this before they store the new value, so the editor is closed while the old setting
// still applies.
void TVorColumn::CloseEditorIfCurrent()
{
    if (m_grid->GetCurrentCol() == m_index && m_grid->GetEditorMode())
        m_grid->HideEditor();
}

void TVorColumn::SetHorAlignment(TAlignment value)
{
    SetBracketed(m_horAlignment, value, [&](TCellRec &rec) { rec.SetFormat(fmHorAlignment, value); });
}

void TVorColumn::SetVerAlignment(TVerAlignment value)
{
    SetBracketed(m_verAlignment, value, [&](TCellRec &rec) { rec.SetFormat(fmVerAlignment, value); });
}

void TVorColumn::SetGraphicHorAlign(TAlignment value)
{
    SetBracketed(m_graphicHorAlign, value,
                 [&](TCellRec &rec) { rec.SetFormat(fmGraphicHorAlign, value); });
}

void TVorColumn::SetGraphicVerAlign(TVerAlignment value)
{
    SetBracketed(m_graphicVerAlign, value,
                 [&](TCellRec &rec) { rec.SetFormat(fmGraphicVerAlign, value); });
}

void TVorColumn::SetValueType(TValueType value)
{
    SetBracketed(m_valueType, value, [&](TCellRec &rec) { rec.SetFormat(fmValueType, value); });
}

void TVorColumn::SetBackColor(TColor value)
{
    SetBracketed(m_backColor, value, [&](TCellRec &rec) { rec.BackColor = value; });
}

void TVorColumn::SetBiasColor(TColor value)
{
    SetBracketed(m_biasColor, value, [&](TCellRec &rec) { rec.BiasColor = value; });
}

void TVorColumn::SetBiasDirection(TBiasDirection value)
{
    SetBracketed(m_biasDirection, value,
                 [&](TCellRec &rec) { rec.SetStyle(stBiasDirection, value); });
}

void TVorColumn::SetBiasStyle(TPenStyle value)
{
    SetBracketed(m_biasStyle, value, [&](TCellRec &rec) { rec.SetStyle(stBiasStyle, value); });
}

void TVorColumn::SetBiasWidth(int value)
{
    value = qBound(0, value, 3);
    SetBracketed(m_biasWidth, value, [&](TCellRec &rec) { rec.BiasWidth = quint8(value); });
}

void TVorColumn::SetBrushStyle(TBrushStyle value)
{
    SetBracketed(m_brushStyle, value, [&](TCellRec &rec) { rec.SetStyle(stBrushStyle, value); });
}

void TVorColumn::SetDigits(int value)
{
    // The record holds one byte: 300 is stored as 255, where a bare cast would give 44.
    value = qBound(0, value, 255);
    SetBracketed(m_digits, value, [&](TCellRec &rec) { rec.Digits = quint8(value); });
}

void TVorColumn::SetPasswordChar(quint8 value)
{
    SetBracketed(m_passwordChar, value, [&](TCellRec &rec) { rec.PasswordChar = value; });
}

void TVorColumn::SetThousandSept(bool value)
{
    SetBracketed(m_thousandSept, value, [&](TCellRec &rec) { rec.SetFlag(cfThousandSept, value); });
}

void TVorColumn::SetTileGraphic(bool value)
{
    SetBracketed(m_tileGraphic, value, [&](TCellRec &rec) { rec.SetFlag(cfTileGraphic, value); });
}

void TVorColumn::SetStretch(bool value)
{
    SetBracketed(m_stretch, value, [&](TCellRec &rec) { rec.SetFlag(cfStretch, value); });
}

void TVorColumn::SetStretchFine(bool value)
{
    SetBracketed(m_stretchFine, value, [&](TCellRec &rec) { rec.SetFlag(cfStretchFine, value); });
}

void TVorColumn::SetTransparent(bool value)
{
    SetBracketed(m_transparent, value, [&](TCellRec &rec) { rec.SetFlag(cfTransparent, value); });
}

void TVorColumn::SetTransparentColor(TColor value)
{
    SetBracketed(m_transparentColor, value, [&](TCellRec &rec) { rec.TransparentColor = value; });
}

void TVorColumn::SetVerticalText(bool value)
{
    SetBracketed(m_verticalText, value, [&](TCellRec &rec) { rec.SetFlag(cfVerticalText, value); });
}

void TVorColumn::SetWordWrap(bool value)
{
    SetBracketed(m_wordWrap, value, [&](TCellRec &rec) { rec.SetFlag(cfWordWrap, value); });
}

void TVorColumn::SetTrimZero(bool value)
{
    // Goes into the style flags (cs...), a separate set from the cell flags (cf...) used by the
    // setters above.
    SetBracketed(m_trimZero, value, [&](TCellRec &rec) { rec.SetStyleFlag(csTrimZero, value); });
}

void TVorColumn::SetShrinkToFit(bool value)
{
    SetBracketed(m_shrinkToFit, value,
                 [&](TCellRec &rec) { rec.SetStyleFlag(csShrinkToFit, value); });
}

void TVorColumn::SetFontAngle(int degrees)
{
    SetBracketed(m_fontAngle, degrees, [&](TCellRec &rec) { rec.FontAngle = degrees; });
}

void TVorColumn::SetVerticalTextSpace(int pixels)
{
    SetBracketed(m_verticalTextSpace, pixels, [&](TCellRec &rec) { rec.VerticalTextSpace = pixels; });
}

void TVorColumn::SetTextLMargin(int value)
{
    SetMargin(m_textLMargin, value, &TCellRec::TextLMargin);
}

void TVorColumn::SetTextTMargin(int value)
{
    SetMargin(m_textTMargin, value, &TCellRec::TextTMargin);
}

void TVorColumn::SetTextRMargin(int value)
{
    SetMargin(m_textRMargin, value, &TCellRec::TextRMargin);
}

void TVorColumn::SetTextBMargin(int value)
{
    SetMargin(m_textBMargin, value, &TCellRec::TextBMargin);
}

void TVorColumn::SetGraphicLMargin(int value)
{
    SetMargin(m_graphicLMargin, value, &TCellRec::GraphicLMargin);
}

void TVorColumn::SetGraphicTMargin(int value)
{
    SetMargin(m_graphicTMargin, value, &TCellRec::GraphicTMargin);
}

void TVorColumn::SetGraphicRMargin(int value)
{
    SetMargin(m_graphicRMargin, value, &TCellRec::GraphicRMargin);
}

void TVorColumn::SetGraphicBMargin(int value)
{
    SetMargin(m_graphicBMargin, value, &TCellRec::GraphicBMargin);
}

void TVorColumn::SetValueChecked(const QString &value)
{
    SetBracketed(m_valueChecked, value, [&](TCellRec &rec) { rec.ValueChecked = value; });
}

void TVorColumn::SetValueUnChecked(const QString &value)
{
    SetBracketed(m_valueUnChecked, value, [&](TCellRec &rec) { rec.ValueUnChecked = value; });
}

void TVorColumn::SetImageIndex(int value)
{
    // The sheet has no image list of its own yet, and without images an index
    // change shows nothing: no repaint.
    SetQuiet(m_imageIndex, value, [&](TCellRec &rec) { rec.ImageIndex = value; });
}

void TVorColumn::SetComboItemHeight(int value)
{
    // Clamped like the margins, because the record field has 16 bits.
    value = qBound(0, value, MaxUInt16);
    SetQuiet(m_comboItemHeight, value, [&](TCellRec &rec) { rec.ComboItemHeight = quint16(value); });
}

void TVorColumn::SetCursor(TCursor value)
{
    SetQuiet(m_cursor, value, [&](TCellRec &rec) { rec.Cursor = value; });
}

void TVorColumn::SetHint(const QString &value)
{
    SetQuiet(m_hint, value, [&](TCellRec &rec) { rec.Hint = value; });
}

void TVorColumn::SetIncrement(long double value)
{
    SetQuiet(m_increment, value, [&](TCellRec &rec) { rec.Increment = value; });
}

void TVorColumn::SetMask(const QString &value)
{
    SetQuiet(m_mask, value, [&](TCellRec &rec) { rec.Mask = value; });
}

void TVorColumn::SetMaxLength(int value)
{
    value = qMax(0, value);
    SetQuiet(m_maxLength, value, [&](TCellRec &rec) { rec.MaxLength = value; });
}

void TVorColumn::SetPrintable(bool value)
{
    SetQuiet(m_printable, value, [&](TCellRec &rec) { rec.SetStyleFlag(csPrintable, value); });
}

void TVorColumn::SetPrintCurrencyLine(bool value)
{
    SetQuiet(m_printCurrencyLine, value,
             [&](TCellRec &rec) { rec.SetStyleFlag(csPrintCurrencyLine, value); });
}

void TVorColumn::SetTag(const QString &value)
{
    SetQuiet(m_tag, value, [&](TCellRec &rec) { rec.Tag = value; });
}

void TVorColumn::SetReadOnly(bool value)
{
    // SetQuiet makes the same test, but only after the editor would have been closed; without this
    // one, setting the current value again would end an edit in progress.
    if (value == m_readOnly)
        return;
    CloseEditorIfCurrent();
    SetQuiet(m_readOnly, value, [&](TCellRec &rec) { rec.SetFlag(cfReadOnly, value); });
}

void TVorColumn::SetFixCell(bool value)
{
    if (value == m_fixCell)
        return;
    CloseEditorIfCurrent();
    SetQuiet(m_fixCell, value, [&](TCellRec &rec) { rec.SetFlag(cfFixCell, value); });
}

void TVorColumn::SetDirectInput(bool value)
{
    if (value == m_directInput)
        return;
    CloseEditorIfCurrent();
    SetQuiet(m_directInput, value, [&](TCellRec &rec) { rec.SetFlag(cfDirectInput, value); });
}

// --- others

void TVorColumn::SetAutoHeight(bool value)
{
    // Row height is not a cell attribute here: nothing is pushed into the records, the sheet is
    // only invalidated.
    if (value == m_autoHeight)
        return;
    m_autoHeight = value;
    m_grid->InvalidateGrid();
}

void TVorColumn::SetFormulaType(TFormulaType value)
{
    if (value == m_formulaType)
        return;
    // The summary belongs to the group footer rows, so the data is regrouped instead of pushing a
    // value into cells.
    m_formulaType = value;
    m_grid->DataSeam().Regroup();
}

// Works in two passes: first the type each existing cell has now is recorded, then the column and
// the records are switched and the texts converted.
void TVorColumn::SetCellType(TCellType value)
{
    if (value == m_cellType)
        return;
    CloseEditorIfCurrent();
    TCustomVorGrid::TUpdateGuard bracket(*m_grid, TCustomVorGrid::TUpdateGuard::End);
    const int rows = m_grid->GetRows();
    const int cols = m_grid->GetCols();
    // Old types must be collected before m_cellType changes: a cell without a style record reads
    // its type from the column and would afterwards report the new type as its old one.
    std::vector<std::pair<TCellInfo *, TCellType>> cells;
    if (m_index >= 0 && m_index < cols) {
        for (int row = 0; row < rows; ++row) {
            if (TCellInfo *cell = m_grid->GetCellList().GetItem(row * cols + m_index))
                cells.emplace_back(cell, cell->GetCellType());
        }
    }
    m_cellType = value;
    // Only the cells whose type changes convert their text: a cell that was
    // rich text already keeps its formatting.
    for (auto [cell, oldType] : cells) {
        // The record is switched before the conversion, so the cell already has its new type when
        // its text is converted.
        if (TCellRec *rec = cell->GetStyleRecord())
            rec->SetFormat(fmCellType, value);
        const TCellType newType = cell->GetCellType();
        if (newType != oldType)
            cell->ConvertTextForCellType(oldType, newType);
    }
}

// There is no early return for an equal name: setting it again looks the field up anew in the
// dataset that is active now.
void TVorColumn::SetFieldName(const QString &name)
{
    m_fieldName = name;
    const TGridDataSeam &seam = m_grid->DataSeam();
    // The name is kept even if no such field is found; only the bound flag tells the two cases
    // apart.
    m_fieldBound = seam.HasActiveDataSet() && seam.HasField(name);
    // Under an update lock the invalidation is left out.
    if (m_grid->GetUpdateCount() == 0)
        m_grid->InvalidateGrid();
    m_grid->SetColumnsSetByUser(true);
}

// The index is keyed by the upper-case name, so "Price" and "PRICE" collide, while m_name keeps
// the spelling given. Index and m_name have to change together, since the old name is needed to
// find the old entry.
void TVorColumn::SetName(const QString &name)
{
    if (name == m_name)
        return;
    TNameList &names = *m_grid->m_columnNames;
    if (!name.isEmpty()) {
        const QString key = name.toUpper();
        if (auto *holder = static_cast<TVorColumn *>(names.Find(key))) {
            if (!m_grid->GetLoading()) {
                m_grid->GridMessageBox(QString::fromUtf16(ColumnNameExists).arg(name),
                                       QString::fromUtf16(PromptCaption), MB_OK | MB_ICONINFORMATION);
                // A refused name leaves both the index and the current name as they were.
                return;
            }
            // While a template is read the later column takes the name over;
            // the holder drops it through its own setter and its index entry.
            holder->SetName(QString());
        }
        // Tested after the holder has dropped its name: during loading the holder can be this
        // column itself, if only the case differs, and m_name is then already empty.
        if (!m_name.isEmpty())
            names.Delete(m_name.toUpper());
        names.Add(key, this);
    } else {
        // The new name is empty and differs from the old one, so there is an old entry to delete.
        names.Delete(m_name.toUpper());
    }
    m_name = name;
}

void TVorColumn::SetItems(const QStringList &items)
{
    if (items == m_items)
        return;
    m_items = items;
    ItemsChanged();
}

void TVorColumn::ItemsChanged()
{
    // The column has its new list by now; while locked or loading, the cells keep theirs, and
    // nothing here makes up for the skipped push later.
    if (m_changeLock || m_grid->GetLoading())
        return;
    TCustomVorGrid::TUpdateGuard bracket(*m_grid, TCustomVorGrid::TUpdateGuard::End);
    // Shared with PictureChanged and recursive, so the same thread may enter again from inside a
    // push. Declared after the bracket, it is released before the bracket closes.
    std::lock_guard<QRecursiveMutex> lock(m_grid->m_columnPushLock);
    const int rows = m_grid->GetRows();
    const int cols = m_grid->GetCols();
    for (int row = 0; row < rows && m_index < cols; ++row) {
        TCellInfo *cell = m_grid->GetCellList().GetItem(row * cols + m_index);
        // A cell without a list of its own is left without one; a list set on a single cell is
        // replaced.
        if (cell && cell->HasItems())
            cell->SetItems(m_items);
    }
}

// Runs when the picture reports a change, so m_picture already holds the new content and there is
// no old value to compare with.
void TVorColumn::PictureChanged()
{
    if (m_changeLock || m_grid->GetLoading())
        return;
    TCustomVorGrid::TUpdateGuard bracket(*m_grid, TCustomVorGrid::TUpdateGuard::End);
    std::lock_guard<QRecursiveMutex> lock(m_grid->m_columnPushLock);
    const int rows = m_grid->GetRows();
    const int cols = m_grid->GetCols();
    for (int row = 0; row < rows && m_index < cols; ++row) {
        TCellInfo *cell = m_grid->GetCellList().GetItem(row * cols + m_index);
        if (cell && cell->HasGraphic())
            cell->SetGraphic(*m_picture);
    }
}

// --- width and visibility

void TVorColumn::SetSizes(int width, int storedWidth, double phyWidth, double savedPhyWidth, bool visible)
{
    m_width = width;
    m_storedWidth = storedWidth;
    m_phyWidth = phyWidth;
    m_savedPhyWidth = savedPhyWidth;
    m_visible = visible;
}

void TVorColumn::SetWidth(int pixels)
{
    // Without a window nothing is stored, not even the unit size.
    if (pixels == m_width || !m_grid->WindowExists())
        return;
    // The unit sizes are set here because ApplyWidth changes only the pixel widths.
    m_phyWidth = pixels < 0 ? 0 : m_grid->PixelsToUnitsX(pixels);
    m_savedPhyWidth = m_phyWidth;
    ApplyWidth(pixels);
}

void TVorColumn::SetPhyWidth(double units)
{
    // Stored even without a window or when the pixel width comes out the same; ApplyWidth may
    // return early, but the unit size is kept. Zero and negative sizes become 0.
    m_phyWidth = units > 0 ? units : 0;
    m_savedPhyWidth = m_phyWidth;
    ApplyWidth(m_grid->UnitsToPixelsX(m_phyWidth));
}

void TVorColumn::ApplyWidth(int pixels)
{
    if (pixels == m_width || !m_grid->WindowExists())
        return;
    // Read before m_width is overwritten, for the comparison below.
    const bool wasZero = m_width == 0;
    // Called while the old column edges still hold, as the positions are recalculated further
    // down.
    m_grid->RedrawOldFocusCell();
    // A positive width shows a hidden column again; a width of 0 leaves the visible flag alone.
    if (pixels > 0)
        m_visible = true;
    m_width = m_storedWidth = qMax(0, pixels);
    m_grid->RecalcPositions(2, m_index);
    // The column's left edge stays where it was: the repaint starts there.
    m_grid->RecalcColLayout(m_index);
    // Formulas are recalculated only when the column goes to or from zero width: 80 to 60 does not
    // count, 80 to 0 does.
    if (wasZero != (m_width == 0))
        m_grid->RecalcFormulas(false);
    // Raised last, so a handler sees the finished layout.
    if (!m_grid->GetLoading() && m_grid->OnColWidthChanged)
        m_grid->OnColWidthChanged(m_grid, m_index);
}

void TVorColumn::SetVisible(bool visible)
{
    if (visible == m_visible)
        return;
    // Closes the editor whichever column it is in, before any position moves.
    m_grid->HideEditor();
    const bool wasZero = m_width == 0;
    m_visible = visible;
    // In pixel mode only m_width changes: a column of 80 pixels goes to 0 when hidden and returns
    // to 80 from m_storedWidth. The unit sizes are not touched.
    if (m_grid->GetUnitType() == utPixel) {
        m_width = visible ? m_storedWidth : 0;
    } else {
        // The unit size decides; a hidden column keeps the pixels it will
        // be shown with, so that its width still reads while it is hidden.
        m_phyWidth = visible ? m_savedPhyWidth : 0;
        // Pixels are computed anew from the saved unit size instead of being taken from
        // m_storedWidth.
        if (visible)
            m_width = m_storedWidth = m_grid->UnitsToPixelsX(m_phyWidth);
        else
            m_width = 0;
    }
    m_grid->RecalcPositions(2, m_index);
    m_grid->RecalcColLayout(m_index - 1);
    // A column whose stored width is 0 can be shown or hidden without this recalculation, since
    // its width stays 0.
    if (wasZero != (m_width == 0))
        m_grid->RecalcFormulas(false);
    if (!m_grid->GetLoading() && m_grid->OnColVisibleChanged)
        m_grid->OnColVisibleChanged(m_grid, m_index);
}
