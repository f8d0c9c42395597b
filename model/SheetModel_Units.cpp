#include "model/SheetModel.h"

#include "platform/print/UnitConversions.h"

#include <vector>

// Screen pixels and the sheet's unit. Heights and top/bottom margins use the
// vertical resolution, widths and left/right margins the horizontal one.

int TSheetModel::MMToPixelsX(double mm) const
{
    return MMToScreenPxX(mm);
}
int TSheetModel::MMToPixelsY(double mm) const
{
    return MMToScreenPxY(mm);
}
int TSheetModel::InchToPixelsX(double inches) const
{
    return InchToScreenPxX(inches);
}
int TSheetModel::InchToPixelsY(double inches) const
{
    return InchToScreenPxY(inches);
}
double TSheetModel::PixelsToMMX(int pixels) const
{
    return ScreenPxToMMX(pixels);
}
double TSheetModel::PixelsToMMY(int pixels) const
{
    return ScreenPxToMMY(pixels);
}
double TSheetModel::PixelsToInchX(int pixels) const
{
    return ScreenPxToInchX(pixels);
}
double TSheetModel::PixelsToInchY(int pixels) const
{
    return ScreenPxToInchY(pixels);
}

double TSheetModel::PixelsToUnitsX(int pixels) const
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

double TSheetModel::PixelsToUnitsY(int pixels) const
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

int TSheetModel::UnitsToPixelsX(double units) const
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

int TSheetModel::UnitsToPixelsY(double units) const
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

void TSheetModel::SetUnitType(TUnitType value)
{
    if (value == m_unitType)
        return;
    // A hidden row or column keeps the size it will be shown with again: its
    // stored pixels, or on a sheet that held it in millimetres or inches (and
    // keeps 0 stored pixels while hidden) its saved unit size in pixels, read
    // in the old unit.
    const bool fromPixels = m_unitType == utPixel;
    for (TSheetAxis *axis : {&m_colAxis, &m_rowAxis}) {
        const bool vertical = axis == &m_rowAxis;
        for (int i = 0; i < axis->Count(); ++i) {
            TAxisLine &line = axis->RawLine(i);
            if (!line.Visible && line.StoredSize <= 0 && !fromPixels)
                line.StoredSize = vertical ? UnitsToPixelsY(line.SavedUnits) : UnitsToPixelsX(line.SavedUnits);
        }
    }
    m_unitType = value;
    // Both axes convert alike: rows with the vertical resolution, columns with
    // the horizontal one. No pixel size changes.
    for (TSheetAxis *axis : {&m_colAxis, &m_rowAxis}) {
        const bool vertical = axis == &m_rowAxis;
        for (int i = 0; i < axis->Count(); ++i) {
            TAxisLine &line = axis->RawLine(i);
            line.Units = vertical ? PixelsToUnitsY(line.Size) : PixelsToUnitsX(line.Size);
            line.SavedUnits = line.Visible
                                  ? line.Units
                                  : (vertical ? PixelsToUnitsY(line.StoredSize) : PixelsToUnitsX(line.StoredSize));
        }
    }
    m_leftMarginUnits = PixelsToUnitsX(m_leftMargin);
    m_rightMarginUnits = PixelsToUnitsX(m_rightMargin);
    m_topMarginUnits = PixelsToUnitsY(m_topMargin);
    m_bottomMarginUnits = PixelsToUnitsY(m_bottomMargin);
}

// --- row heights and column widths

void TSheetModel::SetRowHeight(int row, int pixels)
{
    if (!Alive() || !m_rowAxis.Contains(row))
        return;
    TAxisLine &line = m_rowAxis.RawLine(row);
    line.Units = line.SavedUnits = pixels < 0 ? 0 : PixelsToUnitsY(pixels);
    ApplyRowHeight(row, pixels);
}

void TSheetModel::SetRowHeightInUnits(int row, double value)
{
    if (!Alive() || !m_rowAxis.Contains(row))
        return;
    const double units = value > 0 ? value : 0; // negative and NaN give 0
    TAxisLine &line = m_rowAxis.RawLine(row);
    line.Units = line.SavedUnits = units;
    ApplyRowHeight(row, UnitsToPixelsY(units));
}

void TSheetModel::ApplyRowHeight(int row, int pixels)
{
    if (!Alive() || !m_rowAxis.Contains(row))
        return;
    const int oldHeight = m_rowAxis.Size(row);
    TakeOffFocusLook();
    // A 0-pixel height leaves the row as visible as it was.
    TAxisLine &line = m_rowAxis.RawLine(row);
    if (pixels > 0)
        line.Visible = true;
    line.Size = line.StoredSize = qMax(0, pixels);
    const bool crossedZero = (oldHeight == 0) != (line.Size == 0);

    // Inside the bracket the positions wait for the closing EndUpdate; while
    // rows are being fitted the fitting code lays them out once at its end.
    // Either way many heights cost one layout.
    if (m_autoFitting || m_updateCount > 0) {
        if (m_updateCount > 0)
            m_deferredRowLayout = true;
        return;
    }
    LayOutRowsFrom(row);
    NotifyLayout(TLayoutChange::TitleBars);
    InvalidateFromRow(row);
    if (crossedZero)
        RecalcFormulas(false);
    if (!m_loading && m_events.OnRowHeightChanged)
        m_events.OnRowHeightChanged(m_sender, row);
}

void TSheetModel::SetColWidth(int col, int pixels)
{
    if (TVorColumn *column = GetColumn(col))
        column->SetWidth(pixels);
}

void TSheetModel::SetColWidthInUnits(int col, double value)
{
    if (TVorColumn *column = GetColumn(col))
        column->SetPhyWidth(value);
}

// --- page margins (the invoice layout only)

void TSheetModel::ApplyMargin(int &margin, int pixels)
{
    if (pixels < 0 || pixels == margin || m_gridType != gtInvoice)
        return;
    margin = pixels;
    UpdatePageExtent();
    NotifyLayout(TLayoutChange::TitleBars);
    InvalidateGrid();
}

void TSheetModel::SetLeftMargin(int pixels)
{
    if (pixels < 0 || pixels == m_leftMargin || m_gridType != gtInvoice)
        return;
    m_leftMarginUnits = PixelsToUnitsX(pixels);
    ApplyMargin(m_leftMargin, pixels);
}

void TSheetModel::SetTopMargin(int pixels)
{
    if (pixels < 0 || pixels == m_topMargin || m_gridType != gtInvoice)
        return;
    m_topMarginUnits = PixelsToUnitsY(pixels);
    ApplyMargin(m_topMargin, pixels);
}

void TSheetModel::SetRightMargin(int pixels)
{
    if (pixels < 0 || pixels == m_rightMargin || m_gridType != gtInvoice)
        return;
    m_rightMarginUnits = PixelsToUnitsX(pixels);
    ApplyMargin(m_rightMargin, pixels);
}

void TSheetModel::SetBottomMargin(int pixels)
{
    if (pixels < 0 || pixels == m_bottomMargin || m_gridType != gtInvoice)
        return;
    m_bottomMarginUnits = PixelsToUnitsY(pixels);
    ApplyMargin(m_bottomMargin, pixels);
}

// A value given in the unit is kept as given; the pixels follow from it.
void TSheetModel::SetLeftMarginUnits(double value)
{
    if (!(value >= 0) || m_gridType != gtInvoice)
        return;
    m_leftMarginUnits = value;
    ApplyMargin(m_leftMargin, UnitsToPixelsX(value));
}

void TSheetModel::SetTopMarginUnits(double value)
{
    if (!(value >= 0) || m_gridType != gtInvoice)
        return;
    m_topMarginUnits = value;
    ApplyMargin(m_topMargin, UnitsToPixelsY(value));
}

void TSheetModel::SetRightMarginUnits(double value)
{
    if (!(value >= 0) || m_gridType != gtInvoice)
        return;
    m_rightMarginUnits = value;
    ApplyMargin(m_rightMargin, UnitsToPixelsX(value));
}

void TSheetModel::SetBottomMarginUnits(double value)
{
    if (!(value >= 0) || m_gridType != gtInvoice)
        return;
    m_bottomMarginUnits = value;
    ApplyMargin(m_bottomMargin, UnitsToPixelsY(value));
}
