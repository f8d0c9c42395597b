/*
 * Keeps the sheet's settings and passes each change on to whatever depends on it. A layout setter
 * stores its values first, then sends layout notices and updates the page extent, and asks for a
 * repaint last. The four space fields are shared: in the invoice layout they hold the space around
 * the page, in other layouts the left and top ones hold the title bar sizes, so SetGridType and
 * ApplyTitleSizes both write them. SetOptions compares the old and new flags and triggers only the
 * work that the changed ones need. The default size setters walk the axis lines, while the row
 * range setters and the quiet ones only store.
 */
#include "model/SheetModel.h"

#include "platform/Color.h"
#include "platform/picture/ImageList.h"
#include "platform/print/UnitConversions.h"

// Layout settings (grid type, spaces, title bars, frozen rows and columns)
// and the look settings that only store a value and repaint. Every setter
// compares first; repaints requested inside an update bracket are dropped,
// because the closing EndUpdate repaints the whole sheet.

namespace {
// The invoice page's margins and the space around it, in pixels, given when a
// sheet turns into the invoice layout.
constexpr int InvoiceMargin = 30;
constexpr int InvoiceSpace = 10;
} // namespace

// --- grid type

void TSheetModel::SetGridType(TGridType value)
{
    if (value == m_gridType)
        return;
    // The old type is kept because the background below depends on the layout being left as well
    // as the one being entered.
    const TGridType oldType = m_gridType;
    m_gridType = value;
    if (value == gtInvoice) {
        if (oldType != gtInvoice) {
            m_backColor = clAppWorkSpace;
            m_leftMargin = m_topMargin = m_rightMargin = m_bottomMargin = InvoiceMargin;
            // Margins are held both in pixels and in units, so the two sets have to be written
            // together or they would disagree.
            m_leftMarginUnits = m_rightMarginUnits = PixelsToUnitsX(InvoiceMargin);
            m_topMarginUnits = m_bottomMarginUnits = PixelsToUnitsY(InvoiceMargin);
            m_leftSpace = m_topSpace = m_rightSpace = m_bottomSpace = InvoiceSpace;
        }
    } else {
        // White comes back only when leaving the invoice layout. A switch between two other grid
        // types keeps the background colour that was set.
        if (oldType == gtInvoice)
            m_backColor = clWhite;
        m_leftMargin = m_topMargin = m_rightMargin = m_bottomMargin = 0;
        m_leftMarginUnits = m_topMarginUnits = m_rightMarginUnits = m_bottomMarginUnits = 0;
        // The title bars take the place of the space around the page.
        m_leftSpace = m_titleWidth;
        m_rightSpace = 0;
        m_topSpace = m_titleHeight;
        m_bottomSpace = 0;
    }
    // All margins and spaces are stored by now, so an observer that reads the model during these
    // notices finds the finished layout.
    NotifyLayout(TLayoutChange::ScrollOrigin);
    UpdatePageExtent();
    NotifyLayout(TLayoutChange::TitleBars);
    InvalidateGrid();
}

// --- spaces around the invoice page

void TSheetModel::SetLeftSpace(int pixels)
{
    // Outside the invoice layout this field belongs to the title bar, so the call is ignored. A
    // negative value is ignored too, not raised to 0.
    if (m_gridType != gtInvoice || pixels < 0 || pixels == m_leftSpace)
        return;
    m_leftSpace = pixels;
    NotifyLayout(TLayoutChange::ScrollOrigin);
    UpdatePageExtent();
    NotifyLayout(TLayoutChange::TitleBars);
    InvalidateGrid();
}

void TSheetModel::SetTopSpace(int pixels)
{
    if (m_gridType != gtInvoice || pixels < 0 || pixels == m_topSpace)
        return;
    m_topSpace = pixels;
    NotifyLayout(TLayoutChange::ScrollOrigin);
    UpdatePageExtent();
    NotifyLayout(TLayoutChange::TitleBars);
    InvalidateGrid();
}

// The right space does not move the point where the cells begin, so unlike the left and top spaces
// it needs no scroll origin or title bar notice.
void TSheetModel::SetRightSpace(int pixels)
{
    if (m_gridType != gtInvoice || pixels < 0 || pixels == m_rightSpace)
        return;
    m_rightSpace = pixels;
    UpdatePageExtent();
    InvalidateGrid();
}

void TSheetModel::SetBottomSpace(int pixels)
{
    if (m_gridType != gtInvoice || pixels < 0 || pixels == m_bottomSpace)
        return;
    m_bottomSpace = pixels;
    UpdatePageExtent();
    InvalidateGrid();
}

// --- title bars

void TSheetModel::SetTitleWidth(int pixels)
{
    if (pixels == m_titleWidth)
        return;
    // A negative width is stored as 0, which leaves no space for the bar.
    m_titleWidth = qMax(0, pixels);
    ApplyTitleSizes();
}

void TSheetModel::SetTitleHeight(int pixels)
{
    if (pixels == m_titleHeight)
        return;
    m_titleHeight = qMax(0, pixels);
    ApplyTitleSizes();
}

// Copies the title bar sizes into the spaces beside the cells. In the invoice layout it leaves the
// spaces alone; the sizes stay stored and SetGridType applies them when the sheet leaves that
// layout.
void TSheetModel::ApplyTitleSizes()
{
    if (m_gridType == gtInvoice)
        return;
    m_leftSpace = m_titleWidth;
    m_rightSpace = 0;
    m_topSpace = m_titleHeight;
    m_bottomSpace = 0;
    NotifyLayout(TLayoutChange::ScrollOrigin);
    NotifyLayout(TLayoutChange::Extent);
    NotifyLayout(TLayoutChange::TitleBars);
    InvalidateGrid();
}

// --- frozen rows and columns, mouse-resize links

void TSheetModel::SetFixRowCount(int value)
{
    if (value < 0 || value == m_fixRowCount)
        return;
    m_fixRowCount = value;
    // The count is stored in the invoice layout too, but nothing is announced or repainted there.
    if (m_gridType == gtInvoice)
        return;
    NotifyLayout(TLayoutChange::ScrollOrigin);
    NotifyLayout(TLayoutChange::Extent);
    InvalidateGrid();
}

void TSheetModel::SetFixColCount(int value)
{
    if (value < 0 || value == m_fixColCount)
        return;
    m_fixColCount = value;
    if (m_gridType == gtInvoice)
        return;
    NotifyLayout(TLayoutChange::ScrollOrigin);
    NotifyLayout(TLayoutChange::Extent);
    InvalidateGrid();
}

// --- colours and currency look

void TSheetModel::SetLineColor(TColor color)
{
    if (color == m_lineColor)
        return;
    m_lineColor = color;
    InvalidateGrid();
}

// A colour set here lasts until the sheet enters or leaves the invoice layout, because SetGridType
// then writes its own background.
void TSheetModel::SetBackColor(TColor color)
{
    if (color == m_backColor)
        return;
    m_backColor = color;
    InvalidateGrid();
}

void TSheetModel::SetShadowColor(TColor color)
{
    if (color == m_shadowColor)
        return;
    m_shadowColor = color;
    InvalidateGrid();
}

void TSheetModel::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    InvalidateColumnTitleBar();
    InvalidateGrid();
}

void TSheetModel::SetTitleColor(TColor color)
{
    if (color == m_titleColor)
        return;
    m_titleColor = color;
    {
        // One title-bar repaint for all columns, not one per title.
        TUpdateGuard lock(*this, TUpdateGuard::TMode::Lower);
        for (const std::unique_ptr<TVorColumn> &column : m_columns)
            column->GetTitle()->SetColor(color);
    }
    // These requests stand after the block so that the guard has already ended; inside it they
    // would be dropped.
    InvalidateColumnTitleBar();
    InvalidateGrid();
}

void TSheetModel::SetTitleLineColor(TColor color)
{
    m_titleLineColor = color;
    InvalidateColumnTitleBar();
}

// The font goes to the sheet and to every column's title, so titles do not keep a font of their
// own through this call.
void TSheetModel::SetFont(const FontData &font)
{
    m_font = font;
    {
        TUpdateGuard lock(*this, TUpdateGuard::TMode::Lower);
        for (const std::unique_ptr<TVorColumn> &column : m_columns)
            column->GetTitle()->SetFont(font);
    }
    InvalidateColumnTitleBar();
    InvalidateGrid();
}

void TSheetModel::SetFocusColor(TColor color)
{
    m_focusColor = color;
    // The blend works on the colour as shown: a system colour is resolved first.
    const quint32 rgb = quint32(ColorToRGB(color));
    // Red sits in the lowest byte and blue in the third. For example, 0xFF8040 gives red 64, green
    // 128 and blue 255.
    m_focusRed = quint8(rgb & 0xFF);
    m_focusGreen = quint8((rgb >> 8) & 0xFF);
    m_focusBlue = quint8((rgb >> 16) & 0xFF);
    // The colour and its three parts are already stored here, so an open update bracket only holds
    // back the report. Outside a bracket just the highlight is reported, not the whole grid.
    if (m_updateCount > 0)
        return;
    Report(TSheetDamage(TSheetDamage::TKind::Highlight));
}

void TSheetModel::SetCurrencySymbol(const QString &symbol)
{
    if (symbol == m_currencySymbol)
        return;
    m_currencySymbol = symbol;
    InvalidateGrid();
}

void TSheetModel::SetCurrencyDecimalSeparatorColor(TColor color)
{
    if (color == m_currencyDecimalSeparatorColor)
        return;
    m_currencyDecimalSeparatorColor = color;
    InvalidateGrid();
}

void TSheetModel::SetCurrencyThousandSeparatorColor(TColor color)
{
    if (color == m_currencyThousandSeparatorColor)
        return;
    m_currencyThousandSeparatorColor = color;
    InvalidateGrid();
}

void TSheetModel::SetCurrencySeparatorColor(TColor color)
{
    if (color == m_currencySeparatorColor)
        return;
    m_currencySeparatorColor = color;
    InvalidateGrid();
}

void TSheetModel::SetCurrencyCellWidth(int value)
{
    if (value == m_currencyCellWidth)
        return;
    m_currencyCellWidth = value;
    InvalidateGrid();
}

void TSheetModel::SetCurrencyDigits(int value)
{
    if (value == m_currencyDigits)
        return;
    m_currencyDigits = value;
    InvalidateGrid();
}

void TSheetModel::SetLockBackGround(bool value)
{
    if (value == m_lockBackGround)
        return;
    m_lockBackGround = value;
    InvalidateGrid();
}

void TSheetModel::SetImages(TImageList *images)
{
    if (images == m_images)
        return;
    // The same link object serves whichever list is attached, so it is taken off the old list
    // before m_images moves on. Null detaches the sheet from any list.
    if (m_images)
        m_images->UnRegisterChanges(*m_imagesChangeLink);
    m_images = images;
    if (m_images)
        m_images->RegisterChanges(*m_imagesChangeLink);
    InvalidateGrid();
}

void TSheetModel::ImageListChange(const TImageList *sender)
{
    // A notice without a sender, or from a list other than the attached one, causes no repaint.
    if (sender && sender == m_images)
        InvalidateGrid();
}

void TSheetModel::SetAutoShowBlobField(bool value)
{
    if (value == m_autoShowBlobField)
        return;
    m_autoShowBlobField = value;
    InvalidateGrid();
}

// --- options: bit i is TVorGridOption i. Most flags are only read where their
// action happens (keys, mouse, editing); the ones below change what the sheet
// shows at once. What the control alone shows (selection, title-bar content)
// it takes from OptionsChanged.

namespace {
// Sets one bit for each option; a count of 3 would give binary 111. The count must stay below the
// width of unsigned int for the shift to be valid.
constexpr TVorGridOptions AllOptions = (1u << VorGridOptionCount) - 1;

bool Changed(TVorGridOptions before, TVorGridOptions after, TVorGridOption option)
{
    return HasOption(before, option) != HasOption(after, option);
}
} // namespace

void TSheetModel::SetOptions(TVorGridOptions value)
{
    // Bits beyond the known options are cleared before the comparison, so they can neither be
    // stored nor count as a change.
    value &= AllOptions;
    // Filter buttons make no sense on grouped rows.
    if (GetGrouped())
        value = WithOption(value, vgoShowFilter, false);
    // The comparison comes after the filter flag is forced off. On grouped rows, a request that
    // differs only by that flag therefore ends here and leaves open editors alone.
    if (value == m_options)
        return;
    // Editors are closed while m_options still holds the old flags, so they finish under the rules
    // they were opened with.
    CloseEditors();
    const TVorGridOptions before = m_options;
    m_options = value;
    bool invalidate = false;

    if (Changed(before, value, vgoShadow)) {
        NotifyLayout(TLayoutChange::ScrollOrigin);
        UpdatePageExtent();
        invalidate = true;
    }
    if (Changed(before, value, vgoShowColIndex) || Changed(before, value, vgoShowFilter) ||
        Changed(before, value, vgoSorting))
        InvalidateColumnTitleBar();
    if (Changed(before, value, vgoShowExcelTitle)) {
        const bool shown = ::HasOption(value, vgoShowExcelTitle);
        // Switching the flag replaces any title sizes set earlier, in both directions: 40 by 20
        // pixels when shown, 0 by 0 when not.
        m_titleWidth = shown ? 40 : 0;
        m_titleHeight = shown ? 20 : 0;
        ApplyTitleSizes();
    }
    // Observers get both sets of flags, and they are called after the new options and title sizes
    // are in place.
    Notify([&](TSheetObserver &o) { o.OptionsChanged(before, value); });
    if (Changed(before, value, vgoRowSelect) || Changed(before, value, vgoShowHintSymbol))
        invalidate = true;
    // Only turning the flag on recalculates. Turning it off starts no recalculation here.
    if (::HasOption(value, vgoAutoCalFormula) && !::HasOption(before, vgoAutoCalFormula)) {
        RecalcFormulas(false);
        invalidate = true;
    }
    if (invalidate)
        InvalidateGrid();
}

// --- settings that a template restores and that only store a value, and the
// default sizes, whose setters resize the lines still at the old default

void TSheetModel::SetCtl3D(bool value)
{
    if (value == m_ctl3D)
        return;
    m_ctl3D = value;
    InvalidateGrid();
}

void TSheetModel::SetBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    InvalidateGrid();
}

void TSheetModel::SetTitleRows(int value)
{
    // Title and footer rows must fit into the sheet together. With 10 rows and 3 footer rows, a
    // request for 9 title rows is cut to 7.
    m_titleRows = qBound(0, value, qMax(0, m_rows - m_footerRows));
    // The mark is only ever set here; going back to 0 title rows does not clear it.
    if (m_titleRows > 0)
        m_columnsSetByUser = true;
}

void TSheetModel::SetFooterRows(int value)
{
    m_footerRows = qBound(0, value, qMax(0, m_rows - m_titleRows));
    if (m_footerRows > 0)
        m_columnsSetByUser = true;
}

// Bounds the title rows first and gives the footer what is left: with 5 rows, a request for 4 and
// 3 becomes 4 and 1. Unlike the two setters above, it leaves m_columnsSetByUser as it is.
void TSheetModel::SetTitleAndFooterRowsQuiet(int titleRows, int footerRows)
{
    m_titleRows = qBound(0, titleRows, m_rows);
    m_footerRows = qBound(0, footerRows, m_rows - m_titleRows);
}

void TSheetModel::SetDefaultRowHeight(int pixels, const std::vector<bool> *keepRows)
{
    if (pixels < 1 || pixels == m_defaultRowHeight)
        return;
    const int old = m_defaultRowHeight;
    bool changed = false;
    {
        TUpdateGuard bracket(*this, TUpdateGuard::TMode::End);
        for (int r = 0; r < m_rowAxis.Count(); ++r) {
            // Without a list no row is exempt. With one, the marked rows are skipped, and so are
            // the rows past its end, so a short list protects the rest of the sheet.
            if (keepRows && (r >= int(keepRows->size()) || (*keepRows)[size_t(r)]))
                continue;
            TAxisLine &row = m_rowAxis.RawLine(r);
            // A row counts as default by its height alone, so one set by hand to exactly the old
            // default is resized as well.
            if (row.Size == old) {
                row.Size = row.StoredSize = pixels;
                row.Units = row.SavedUnits = PixelsToUnitsY(pixels);
                changed = true;
            } else if (!row.Visible) {
                // A hidden row keeps its current Size; only the stored height and its units
                // change, so it does not take up room now.
                row.StoredSize = pixels;
                row.SavedUnits = PixelsToUnitsY(pixels);
                changed = true;
            }
        }
        if (changed) {
            // The loop wrote sizes straight into the lines, so the edges have to be rebuilt before
            // the page extent is updated from them.
            m_rowAxis.RecalcEdges(0);
            // Scroll ranges and page lines follow.
            UpdatePageExtent();
            InvalidateFromRow(0);
        }
    }
    // Stored even when no row was resized. It has to follow the loop's use of the old value, which
    // is why that was copied first.
    m_defaultRowHeight = pixels;
}

// Works like the row version, but without a list of exempt lines, and it rebuilds the edges and
// extent whether or not a column matched.
void TSheetModel::SetDefaultColWidth(int pixels)
{
    if (pixels < 1 || pixels == m_defaultColWidth)
        return;
    const int old = m_defaultColWidth;
    {
        TUpdateGuard bracket(*this, TUpdateGuard::TMode::End);
        const double units = PixelsToUnitsX(pixels);
        for (int c = 0; c < m_colAxis.Count(); ++c) {
            TAxisLine &column = m_colAxis.RawLine(c);
            if (column.Size == old) {
                column.Size = column.StoredSize = pixels;
                column.Units = column.SavedUnits = units;
            } else if (!column.Visible) {
                column.StoredSize = pixels;
                column.SavedUnits = units;
            }
        }
        m_colAxis.RecalcEdges(0);
        UpdatePageExtent();
        InvalidateFromCol(0);
    }
    m_defaultColWidth = pixels;
}

void TSheetModel::SetRTFLineSpace(double millimetres)
{
    m_rtfLineSpace = millimetres;
    // 1440 twips to the inch.
    m_rtfLineSpaceTwips = RoundTiesEvenInt(millimetres * 1440.0 / 25.4);
    // An open rich-text or memo editor takes the spacing at once (the editors
    // hook in here); cells pick it up when they are next laid out.
}

void TSheetModel::SetIncludeHiddenData(bool value)
{
    if (value == m_includeHiddenData)
        return;
    m_includeHiddenData = value;
    RecalcFormulas(false);
}

// Both rows are stored exactly as given; the single setters below bound theirs to the sheet.
void TSheetModel::SetSortRows(int beginRow, int endRow)
{
    m_sortBeginRow = beginRow;
    m_sortEndRow = endRow;
}

namespace {
int BoundFirstRow(int value, int rows)
{
    // The upper limit is applied first so that an empty sheet still gives 0, not -1. With 10 rows,
    // 12 becomes 9 and -3 becomes 0.
    return qMax(0, qMin(value, rows - 1));
}
int BoundLastRow(int value, int rows)
{
    // Any negative value becomes -1 and is kept apart from row 0. With 10 rows, 12 becomes 9; with
    // no rows the result is -1.
    return value < 0 ? -1 : qMin(value, rows - 1);
}
} // namespace

void TSheetModel::SetSortBeginRow(int value)
{
    m_sortBeginRow = BoundFirstRow(value, m_rows);
}

void TSheetModel::SetSortEndRow(int value)
{
    m_sortEndRow = BoundLastRow(value, m_rows);
}

void TSheetModel::SetFilterBeginRow(int value)
{
    m_filterBeginRow = BoundFirstRow(value, m_rows);
}

void TSheetModel::SetFilterEndRow(int value)
{
    m_filterEndRow = BoundLastRow(value, m_rows);
}

void TSheetModel::SetSortIndicatorCol(int col)
{
    m_sortIndicatorCol = col;
}

// Writes the unit values only. The pixel margins keep their old values and no notice or repaint
// follows, so a caller that needs those must see to them itself.
void TSheetModel::SetMarginUnitsQuiet(double left, double top, double right, double bottom)
{
    m_leftMarginUnits = left;
    m_topMarginUnits = top;
    m_rightMarginUnits = right;
    m_bottomMarginUnits = bottom;
}
