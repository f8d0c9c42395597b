/*
 * Writes a merge into the style records of the cells it covers and takes it out again, starting
 * from the top-left cell, whose own row and column counts give the area, so clearing has to run
 * while the old span is still set.
 */
#include "grid/CellInfo.h"

#include "grid/VorGrids.h"

void TCellInfo::MarkMergedCells()
{
    const int rows = GetRows();
    const int cols = GetCols();
    if (rows <= 1 && cols <= 1)
        return;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            // The master keeps its flag and span: a 2x3 merge marks the 5 other cells.
            if (i == 0 && j == 0)
                continue;
            TCellInfo *cell = m_grid->EnsureCell(m_row + i, m_col + j);
            if (!cell)
                continue;
            cell->EnsureCellStyle();
            TCellRec &rec = *cell->m_style;
            rec.SetFlag(cfShown, false);
            rec.MergeMasterRow = m_row;
            rec.MergeMasterCol = m_col;
            rec.Rows = 1;
            rec.Cols = 1;
        }
    }
}

void TCellInfo::ClearMergedCells()
{
    const int rows = GetRows();
    const int cols = GetCols();
    if (rows <= 1 && cols <= 1)
        return;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            // Clearing creates no missing cells, and it visits the master too.
            TCellInfo *cell = m_grid->GetCell(m_row + i, m_col + j);
            if (!cell)
                continue;
            cell->EnsureCellStyle();
            TCellRec &rec = *cell->m_style;
            rec.SetFlag(cfShown, true);
            rec.MergeMasterRow = -1;
            rec.MergeMasterCol = -1;
        }
    }
}
