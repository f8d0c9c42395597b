/*
 * Converts between screen pixels and the sheet's unit and keeps both forms of row heights, column
 * widths and page margins in step. A setter called with pixels derives the unit value; one called
 * with units keeps that value and derives whole pixels. The conversions read m_unitType at the
 * moment of the call, so SetUnitType has to gather old sizes before it switches. Row setters end
 * in ApplyRowHeight and margin setters in ApplyMargin, while column widths are handed to the
 * column object.
 */
#include "grid/VorGrids.h"

#include "platform/UnitConversions.h"

#include <vector>

// Screen pixels and the sheet's unit. Heights and top/bottom margins use the
// vertical resolution, widths and left/right margins the horizontal one.

int TCustomVorGrid::MMToPixelsX(double mm) const { return MMToScreenPxX(mm); }
int TCustomVorGrid::MMToPixelsY(double mm) const { return MMToScreenPxY(mm); }
int TCustomVorGrid::InchToPixelsX(double inches) const { return InchToScreenPxX(inches); }
int TCustomVorGrid::InchToPixelsY(double inches) const { return InchToScreenPxY(inches); }
double TCustomVorGrid::PixelsToMMX(int pixels) const { return ScreenPxToMMX(pixels); }
double TCustomVorGrid::PixelsToMMY(int pixels) const { return ScreenPxToMMY(pixels); }
double TCustomVorGrid::PixelsToInchX(int pixels) const { return ScreenPxToInchX(pixels); }
double TCustomVorGrid::PixelsToInchY(int pixels) const { return ScreenPxToInchY(pixels); }

double TCustomVorGrid::PixelsToUnitsX(int pixels) const
{
    switch (m_unitType) {
    case utMillimeter:
        return PixelsToMMX(pixels);
    case utInch:
        return PixelsToInchX(pixels);
    default:
        return pixels;
    }
}

double TCustomVorGrid::PixelsToUnitsY(int pixels) const
{
    switch (m_unitType) {
    case utMillimeter:
        return PixelsToMMY(pixels);
    case utInch:
        return PixelsToInchY(pixels);
    default:
        return pixels;
    }
}

int TCustomVorGrid::UnitsToPixelsX(double units) const
{
    switch (m_unitType) {
    case utMillimeter:
        return MMToPixelsX(units);
    case utInch:
        return InchToPixelsX(units);
    default:
        return RoundTiesEvenInt(units);
    }
}

int TCustomVorGrid::UnitsToPixelsY(double units) const
{
    switch (m_unitType) {
    case utMillimeter:
        return MMToPixelsY(units);
    case utInch:
        return InchToPixelsY(units);
    default:
        return RoundTiesEvenInt(units);
    }
}

// --- the sheet's unit

void TCustomVorGrid::SetUnitType(TUnitType value)
{
    if (value == m_unitType)
        return;
    const TUnitType oldUnit = m_unitType;
    // A hidden row or column keeps the size it will be shown with again: its
    // stored pixels, or on a sheet that held it in millimetres or inches (and
    // keeps 0 stored pixels while hidden) its saved unit size in pixels.
    auto restorePixelsX = [&](const TVorColumn *column) {
        // In utPixel a stored width of 0 is taken as a real 0; in the other units it may mean that
        // only the saved unit width is known.
        if (column->GetStoredWidth() > 0 || oldUnit == utPixel)
            return column->GetStoredWidth();
        return UnitsToPixelsX(column->GetSavedPhyWidth());
    };
    auto restorePixelsY = [&](const TGridRow &row) {
        if (row.StoredHeight > 0 || oldUnit == utPixel)
            return row.StoredHeight;
        return UnitsToPixelsY(row.SavedPhyHeight);
    };
    // These sizes are collected while m_unitType still holds the old unit. A hidden column with 0
    // stored pixels and 25.4 mm saved gives 96 pixels at 96 dpi; converted after a switch to
    // inches, the same 25.4 would give about 2438.
    std::vector<int> columnRestore(size_t(m_columnList.GetCount()));
    for (int c = 0; c < m_columnList.GetCount(); ++c)
        columnRestore[size_t(c)] = restorePixelsX(m_columnList.Get(c));
    std::vector<int> rowRestore(m_rowRecords.size());
    for (size_t r = 0; r < m_rowRecords.size(); ++r)
        rowRestore[r] = restorePixelsY(m_rowRecords[r]);

    m_unitType = value;
    for (int c = 0; c < m_columnList.GetCount(); ++c) {
        TVorColumn *column = m_columnList.Get(c);
        const double units = PixelsToUnitsX(column->GetWidth());
        if (column->GetVisible()) {
            column->SetSizes(column->GetWidth(), column->GetStoredWidth(), units, units, true);
        } else {
            // The gathered pixels become the stored width, so a column that held only a saved unit
            // width now holds its pixels too.
            const int restore = columnRestore[size_t(c)];
            column->SetSizes(column->GetWidth(), restore, units, PixelsToUnitsX(restore), false);
        }
    }
    for (size_t r = 0; r < m_rowRecords.size(); ++r) {
        TGridRow &row = m_rowRecords[r];
        row.PhyHeight = PixelsToUnitsY(row.Height);
        if (row.Visible) {
            row.SavedPhyHeight = row.PhyHeight;
        } else {
            row.StoredHeight = rowRestore[r];
            row.SavedPhyHeight = PixelsToUnitsY(rowRestore[r]);
        }
    }
    // Margins are recomputed from their pixels, so a finer value set in the old unit is lost: 30.4
    // in utPixel, held as 30 pixels, converts as 30.
    m_leftMarginUnits = PixelsToUnitsX(m_leftMargin);
    m_rightMarginUnits = PixelsToUnitsX(m_rightMargin);
    m_topMarginUnits = PixelsToUnitsY(m_topMargin);
    m_bottomMarginUnits = PixelsToUnitsY(m_bottomMargin);
}

// --- row heights and column widths

void TCustomVorGrid::SetRowHeight(int row, int pixels)
{
    TGridRow *record = GetRowRecord(row);
    if (!WindowExists() || !record)
        return;
    // The unit sizes are written first because ApplyRowHeight sets only the pixels and may run
    // formulas and OnRowHeightChanged, which could read the record.
    record->PhyHeight = record->SavedPhyHeight = pixels < 0 ? 0 : PixelsToUnitsY(pixels);
    ApplyRowHeight(row, pixels);
}

void TCustomVorGrid::SetRowHeightInUnits(int row, double value)
{
    TGridRow *record = GetRowRecord(row);
    if (!WindowExists() || !record)
        return;
    const double units = value > 0 ? value : 0; // negative and NaN give 0
    record->PhyHeight = record->SavedPhyHeight = units;
    ApplyRowHeight(row, UnitsToPixelsY(units));
}

void TCustomVorGrid::ApplyRowHeight(int row, int pixels)
{
    TGridRow *record = GetRowRecord(row);
    if (!WindowExists() || !record)
        return;
    // Read before the height is overwritten, since crossedZero compares both: 18 to 0 or 0 to 18
    // asks for a formula pass, 18 to 30 does not.
    const int oldHeight = record->Height;
    RedrawOldFocusCell();
    // A 0-pixel height leaves the row as visible as it was.
    if (pixels > 0)
        record->Visible = true;
    record->Height = record->StoredHeight = qMax(0, pixels);
    const bool crossedZero = (oldHeight == 0) != (record->Height == 0);

    // Inside the bracket the layout waits for the closing EndUpdate; while
    // rows are being fitted the fitting code lays them out once at its end.
    if (m_autoFitting || m_updateCount > 0) {
        // With a bracket open the flag makes FinishUpdate lay out the rows from 0 once, however
        // many heights changed. On this early way out OnRowHeightChanged is not raised and no
        // formula pass is started.
        if (m_updateCount > 0)
            m_deferredRowLayout = true;
        return;
    }
    LayOutRowsFrom(row);
    LayoutTitlePanels();
    InvalidateFromRow(row);
    RepositionEmbeddedObjects();
    if (crossedZero)
        RecalcFormulas(false);
    if (!m_loading && OnRowHeightChanged)
        OnRowHeightChanged(this, row);
}

void TCustomVorGrid::SetColWidth(int col, int pixels)
{
    // An index without a column is ignored; otherwise the column's SetWidth does the work, unlike
    // rows, whose records the sheet changes itself.
    if (TVorColumn *column = GetColumn(col))
        column->SetWidth(pixels);
}

void TCustomVorGrid::SetColWidthInUnits(int col, double value)
{
    if (TVorColumn *column = GetColumn(col))
        column->SetPhyWidth(value);
}

// --- page margins (the invoice layout only)

void TCustomVorGrid::ApplyMargin(int &margin, int pixels, bool leftOrTop)
{
    // The margin argument refers to the field itself, so callers must not assign it beforehand: a
    // field already holding the new pixels would end here without any layout.
    if (pixels < 0 || pixels == margin || m_gridType != gtInvoice)
        return;
    margin = pixels;
    UpdatePageExtent();
    if (leftOrTop)
        LayoutTitlePanels();
    LayoutChanged();
}

void TCustomVorGrid::SetLeftMargin(int pixels)
{
    // The tests of ApplyMargin are repeated because the unit value is written before it runs: a
    // refused call must not touch it, and setting the present 30 pixels again must not replace a
    // kept 30.4.
    if (pixels < 0 || pixels == m_leftMargin || m_gridType != gtInvoice)
        return;
    m_leftMarginUnits = PixelsToUnitsX(pixels);
    ApplyMargin(m_leftMargin, pixels, true);
}

void TCustomVorGrid::SetTopMargin(int pixels)
{
    if (pixels < 0 || pixels == m_topMargin || m_gridType != gtInvoice)
        return;
    m_topMarginUnits = PixelsToUnitsY(pixels);
    ApplyMargin(m_topMargin, pixels, true);
}

void TCustomVorGrid::SetRightMargin(int pixels)
{
    if (pixels < 0 || pixels == m_rightMargin || m_gridType != gtInvoice)
        return;
    m_rightMarginUnits = PixelsToUnitsX(pixels);
    ApplyMargin(m_rightMargin, pixels, false);
}

void TCustomVorGrid::SetBottomMargin(int pixels)
{
    if (pixels < 0 || pixels == m_bottomMargin || m_gridType != gtInvoice)
        return;
    m_bottomMarginUnits = PixelsToUnitsY(pixels);
    ApplyMargin(m_bottomMargin, pixels, false);
}

// A value given in the unit is kept as given; the pixels follow from it.
void TCustomVorGrid::SetLeftMarginUnits(double value)
{
    // The negated test also refuses NaN, for which the comparison is false; SetRowHeightInUnits
    // turns the same input into 0 instead.
    if (!(value >= 0) || m_gridType != gtInvoice)
        return;
    m_leftMarginUnits = value;
    ApplyMargin(m_leftMargin, UnitsToPixelsX(value), true);
}

void TCustomVorGrid::SetTopMarginUnits(double value)
{
    if (!(value >= 0) || m_gridType != gtInvoice)
        return;
    m_topMarginUnits = value;
    ApplyMargin(m_topMargin, UnitsToPixelsY(value), true);
}

void TCustomVorGrid::SetRightMarginUnits(double value)
{
    if (!(value >= 0) || m_gridType != gtInvoice)
        return;
    m_rightMarginUnits = value;
    ApplyMargin(m_rightMargin, UnitsToPixelsX(value), false);
}

void TCustomVorGrid::SetBottomMarginUnits(double value)
{
    if (!(value >= 0) || m_gridType != gtInvoice)
        return;
    // The unit value is stored even when its pixels match the current margin: 30.4 over 30 in
    // utPixel keeps 30.4 here, and ApplyMargin then returns without layout.
    m_bottomMarginUnits = value;
    ApplyMargin(m_bottomMargin, UnitsToPixelsY(value), false);
}
