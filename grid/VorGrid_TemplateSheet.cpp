/*
 * Stores sheet settings: look values are kept as given and at most request a repaint, while title
 * and footer counts are bounded by the row count and by each other. The default-size setters walk
 * the rows or columns before storing the new default, comparing each with the old one. They do
 * this inside a TUpdateGuard, so repaint requests made within are dropped and the outermost
 * EndUpdate repaints instead.
 */
#include "grid/VorGrids.h"

// Sheet settings that a template restores and that only store a value, plus
// the default sizes, whose setters resize the rows and columns still at the
// old default.

void TCustomVorGrid::SetCtl3D(bool value)
{
    if (value == m_ctl3D)
        return;
    m_ctl3D = value;
    if (m_updateCount == 0)
        InvalidateGrid();
}

void TCustomVorGrid::SetShowHint(bool value)
{
    m_showHint = value;
}

void TCustomVorGrid::SetBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    if (m_updateCount == 0)
        InvalidateGrid();
}

void TCustomVorGrid::SetColumnTitleAlign(TAlignment value)
{
    m_columnTitleAlign = value;
}

void TCustomVorGrid::SetColumnTitleFont(const FontData &font)
{
    m_columnTitleFont = font;
}

void TCustomVorGrid::SetTitleRows(int value)
{
    // Title rows get what the footer leaves: with 10 rows and 2 footer rows, a request for 20
    // gives 8. The row count must therefore be in place before this call.
    m_titleRows = qBound(0, value, qMax(0, m_rows - m_footerRows));
    if (m_titleRows > 0)
        m_columnsSetByUser = true;
}

void TCustomVorGrid::SetFooterRows(int value)
{
    m_footerRows = qBound(0, value, qMax(0, m_rows - m_titleRows));
    if (m_footerRows > 0)
        m_columnsSetByUser = true;
}

void TCustomVorGrid::SetDefaultRowHeight(int pixels)
{
    if (pixels < 1 || pixels == m_defaultRowHeight)
        return;
    const int old = m_defaultRowHeight;
    bool changed = false;
    {
        TUpdateGuard bracket(*this, TUpdateGuard::End);
        // While loading, a row beyond the end of m_rowStored counts as having a height, so an
        // empty m_rowStored leaves every row alone.
        for (size_t r = 0; r < m_rowRecords.size(); ++r) {
            // While a template is read, the heights its header gave stay.
            if (m_loading && (r >= m_rowStored.size() || m_rowStored[r]))
                continue;
            TGridRow &row = m_rowRecords[r];
            if (row.Height == old) {
                row.Height = row.StoredHeight = pixels;
                row.PhyHeight = row.SavedPhyHeight = PixelsToUnitsY(pixels);
                changed = true;
            } else if (!row.Visible) {
                row.StoredHeight = pixels;
                row.SavedPhyHeight = PixelsToUnitsY(pixels);
                changed = true;
            }
        }
        if (changed) {
            RecalcPositions(1, 0);
            UpdatePageHeight();
            InvalidateFromRow(0);
        }
    }
    m_defaultRowHeight = pixels;
}

void TCustomVorGrid::SetDefaultColWidth(int pixels)
{
    if (pixels < 1 || pixels == m_defaultColWidth)
        return;
    const int old = m_defaultColWidth;
    {
        TUpdateGuard bracket(*this, TUpdateGuard::End);
        const double units = PixelsToUnitsX(pixels);
        for (int c = 0; c < m_columnList.GetCount(); ++c) {
            TVorColumn *column = m_columnList.Get(c);
            // SetSizes takes width, stored width, unit width and saved unit width, then
            // visibility; a hidden column gets its current width and unit width passed back
            // unchanged.
            if (column->GetWidth() == old)
                column->SetSizes(pixels, pixels, units, units, column->GetVisible());
            else if (!column->GetVisible())
                column->SetSizes(column->GetWidth(), pixels, column->GetPhyWidth(), units, false);
        }
        RecalcPositions(2, 0);
        UpdatePageWidth();
        InvalidateFromCol(0);
    }
    m_defaultColWidth = pixels;
}
